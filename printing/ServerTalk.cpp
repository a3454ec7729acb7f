/*
 * Keeps one process-wide count of left-behind server talks, shared by every caller, and builds the
 * two messages naming the server.
 */
#include "printing/ServerTalk.h"

namespace PrintTalk {

std::atomic<int> &LeftBehind()
{
    static std::atomic<int> count{0};
    return count;
}

QString NoAnswer(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 から応答がないため、プリンタに接続できません。").arg(server);
}

QString StillWaiting(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 は前の印刷の応答もまだ返していません。しばらくしてから、もう一度印刷してください。").arg(server);
}

} // namespace PrintTalk
