// The search step with the per-user choices, on a text alone: wrap-around, regular expressions,
// width and kana folding, and how they combine.
#include "search/SearchMatch.h"
#include "state/RunState.h"

#include <QtTest>

// tst_searchchoices runs the search functions on bare strings, with no window. It covers
// SearchStep for one step from a caret, ForEachMatch for every match, FoldText, PatternError,
// CheckReplacement and ExpandReplacement, and how the wrap, regex, width, kana and case choices
// combine.
class tst_searchchoices : public QObject {
    Q_OBJECT

private slots:
    void step_data();
    void step();
    void foldsFromUnicodeData_data();
    void foldsFromUnicodeData();
    void badPatternNamesFaultAndPlace();
    void replacementGroups_data();
    void replacementGroups();
    void everyMatch_data();
    void everyMatch();
    void expandReplacement_data();
    void expandReplacement();
    void longTextStepsAgreeWithEveryMatch_data();
    void longTextStepsAgreeWithEveryMatch();
};

namespace {

// Returns one code point above U+FFFF, which a QString holds as a surrogate pair of two UTF-16
// units. Rows that use it check that positions count in units and that a pair is never split.
QString emoji()
{
    return QString::fromUcs4(U"\U0001F600");
}

// Builds settings from letter flags. A choice is on only if its letter appears, so the order of
// letters, repeats and other letters make no difference. Direction, LastFoundStart and FindRestart
// are left as SearchSettings starts them, and each caller sets what it needs.
SearchSettings settingsOf(const QString &find, const QString &choices)
{
    SearchSettings s;
    s.FindText = find;
    // FindMatchCase is numeric, unlike the bool choices, so it gets 1 or 0 rather than the result
    // of contains().
    s.FindMatchCase = choices.contains(u'c') ? 1 : 0;
    s.Wrap = choices.contains(u'w');
    s.Regex = choices.contains(u'x');
    s.IgnoreWidth = choices.contains(u'z');
    s.IgnoreKana = choices.contains(u'k');
    return s;
}

} // namespace

void tst_searchchoices::step_data()
{
    // choices: c match case, w wrap, x regex, z width, k kana; again: the caret sits on the
    // previous find (the step moves on one), otherwise a fresh search from the caret.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("again");
    QTest::addColumn<int>("start"); // -1: not found
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("wrapped");

    // Only the regex rows that check that a pair counts as one character use this.
    const QString e = emoji();
    // The fullwidth ＡＢＣ folds to ABC and case is ignored, so the match starts at 1 and spans the 3
    // units as they stand in the text.
    QTest::newRow("width: ABC finds fullwidth") << u"xＡＢＣy"_qs << u"abc"_qs << u"z"_qs << true << 0 << false << 1 << 3 << false;
    QTest::newRow("width with case") << u"ａｂｃ ABC"_qs << u"ABC"_qs << u"zc"_qs << true << 0 << false << 4 << 3 << false;
    QTest::newRow("width ignoring case") << u"ａｂｃ ABC"_qs << u"ABC"_qs << u"z"_qs << true << 0 << false << 0 << 3 << false;
    QTest::newRow("width: digits") << u"年１２３"_qs << u"123"_qs << u"z"_qs << true << 0 << false << 1 << 3 << false;
    // ｶﾞ is two units that fold to the one unit ガ. The reported length is measured in the text, so
    // it is 1 here and 2 in the next row.
    QTest::newRow("width: half kana pair finds one") << u"あガい"_qs << u"ｶﾞ"_qs << u"z"_qs << true << 0 << false << 1 << 1 << false;
    QTest::newRow("width: one finds half kana pair") << u"aｶﾞb"_qs << u"ガ"_qs << u"z"_qs << true << 0 << false << 1 << 2 << false;
    // ｷｶﾞ is three units. The joined pair at the match's end is taken whole, so the length is 3,
    // not 2.
    QTest::newRow("width: pair at a match's end") << u"ｷｶﾞ"_qs << u"キガ"_qs << u"z"_qs << true << 0 << false << 0 << 3 << false;
    // カ never matches the first half of ｶﾞ, because the voiced mark belongs to it once folded.
    QTest::newRow("width: never half of a pair") << u"ｶﾞ"_qs << u"カ"_qs << u"z"_qs << true << 0 << false << -1 << 0 << false;
    QTest::newRow("width: ideographic space") << u"a　b"_qs << u" "_qs << u"z"_qs << true << 0 << false << 1 << 1 << false;
    QTest::newRow("width off: fullwidth differs") << u"ＡＢＣ"_qs << u"abc"_qs << u""_qs << true << 0 << false << -1 << 0 << false;
    // Upward from the end, at caret 4, the later pair at 2 is found first.
    QTest::newRow("width up past a pair") << u"ｶﾞｶﾞ"_qs << u"ガ"_qs << u"z"_qs << false << 4 << false << 2 << 2 << false;
    // Again upward from the find at 2, the step moves on to the pair at 0.
    QTest::newRow("width up again") << u"ｶﾞｶﾞ"_qs << u"ガ"_qs << u"z"_qs << false << 2 << true << 0 << 2 << false;
    // ﾆｰﾄﾞﾙ takes units 1 to 5 and xx takes 6 and 7, so ニードル starts at 8. Again from 1, the step
    // skips the first find and reaches 8.
    QTest::newRow("width, again after a joined pair") << u"xﾆｰﾄﾞﾙxxニードル"_qs << u"ニードル"_qs << u"z"_qs << true << 1 << true << 8 << 4 << false;
    {
        // With 2^20+5 filler units on each side, the half-width find sits at filler.size(). The
        // next match is at 2*filler.size()+5, past a long stretch of text.
        const QString filler((1 << 20) + 5, u'x');
        QTest::newRow("width, again, long text") << filler + u"ﾆｰﾄﾞﾙ"_qs + filler + u"ニードル"_qs << u"ニードル"_qs << u"z"_qs << true
                                                 << int(filler.size()) << true << int(2 * filler.size() + 5) << 4 << false;
    }
    // A fresh upward step from caret 7 takes the match at 4, which starts well before the caret
    // and ends right at it.
    QTest::newRow("width up, fresh") << u"ａｂｃ abc"_qs << u"abc"_qs << u"z"_qs << false << 7 << false << 4 << 3 << false;
    QTest::newRow("kana: hiragana finds katakana") << u"ひらがなカタカナ"_qs << u"かたかな"_qs << u"k"_qs << true << 0 << false << 4 << 4 << false;
    QTest::newRow("kana off") << u"カタカナ"_qs << u"かたかな"_qs << u""_qs << true << 0 << false << -1 << 0 << false;
    // Kana folding alone leaves half-width kana as they are, so they differ from hiragana without
    // width folding too.
    QTest::newRow("kana without width: half kana differ") << u"ｶﾀｶﾅ"_qs << u"かたかな"_qs << u"k"_qs << true << 0 << false << -1 << 0 << false;
    QTest::newRow("kana and width") << u"ｶﾀｶﾅ"_qs << u"かたかな"_qs << u"kz"_qs << true << 0 << false << 0 << 4 << false;
    QTest::newRow("kana: vu") << u"ヴ"_qs << u"ゔ"_qs << u"k"_qs << true << 0 << false << 0 << 1 << false;
    QTest::newRow("kana: iteration mark") << u"ヽ"_qs << u"ゝ"_qs << u"k"_qs << true << 0 << false << 0 << 1 << false;
    QTest::newRow("kana and width: half vu") << u"ｳﾞｧ"_qs << u"ゔぁ"_qs << u"kz"_qs << true << 0 << false << 0 << 3 << false;
    // From caret 5 no match starts ahead, so the step wraps to the match at 0 and reports wrapped.
    QTest::newRow("wrap down") << u"abc abc"_qs << u"abc"_qs << u"w"_qs << true << 5 << false << 0 << 3 << true;
    // Upward from caret 1, the match at 0 is not taken, so the step wraps to the one at 4.
    QTest::newRow("wrap up") << u"abc abc"_qs << u"abc"_qs << u"w"_qs << false << 1 << false << 4 << 3 << true;
    // The only match is the previous find. Wrapping lands back on it and is still reported as
    // wrapped.
    QTest::newRow("wrap onto the only match") << u"xabc"_qs << u"abc"_qs << u"w"_qs << true << 1 << true << 1 << 3 << true;
    // With no match anywhere, wrap on still gives no match.
    QTest::newRow("wrap, no match at all") << u"abc"_qs << u"x"_qs << u"w"_qs << true << 2 << false << -1 << 0 << false;
    QTest::newRow("no wrap at the end") << u"abc abc"_qs << u"abc"_qs << u""_qs << true << 5 << false << -1 << 0 << false;
    QTest::newRow("wrap with width") << u"ＡＢＣ x"_qs << u"abc"_qs << u"wz"_qs << true << 4 << false << 0 << 3 << true;
    // Regex rows take the pattern as written. Without c, the match ignores case, as the next two
    // rows show.
    QTest::newRow("regex") << u"foo123bar"_qs << u"\\d+"_qs << u"x"_qs << true << 0 << false << 3 << 3 << false;
    QTest::newRow("regex ignoring case") << u"ABC"_qs << u"a.c"_qs << u"x"_qs << true << 0 << false << 0 << 3 << false;
    QTest::newRow("regex with case") << u"ABC"_qs << u"a.c"_qs << u"xc"_qs << true << 0 << false << -1 << 0 << false;
    // ^ matches after each kind of line break: CR LF here, then a lone CR, then a lone LF.
    QTest::newRow("regex ^ after CR LF") << u"ab\r\ncd"_qs << u"^c"_qs << u"x"_qs << true << 1 << false << 4 << 1 << false;
    QTest::newRow("regex ^ after CR") << u"ab\rcd"_qs << u"^c"_qs << u"x"_qs << true << 1 << false << 3 << 1 << false;
    QTest::newRow("regex ^ after LF") << u"ab\ncd"_qs << u"^c"_qs << u"x"_qs << true << 1 << false << 3 << 1 << false;
    QTest::newRow("regex $ before CR LF") << u"ab\r\ncd"_qs << u"b$"_qs << u"x"_qs << true << 0 << false << 1 << 1 << false;
    // In a0 \n1 b2 b3 \r4 \n5 c6 \r7 d8, the one-character lines are a, c and d. From caret 1 the
    // first is c at 6.
    QTest::newRow("regex lines of mixed breaks") << u"a\nbb\r\nc\rd"_qs << u"^.$"_qs << u"x"_qs << true << 1 << false << 6 << 1 << false;
    // Upward from caret 9, d at 8 is passed over and c at 6 is taken. The long-text test below
    // expects the same: a match starting at or before caret-2.
    QTest::newRow("regex up, mixed breaks") << u"a\nbb\r\nc\rd"_qs << u"^.$"_qs << u"x"_qs << false << 9 << false << 6 << 1 << false;
    // The \r inside CR LF at 1 is never matched; only the lone CR at 4 is.
    QTest::newRow("regex: never the CR of a CR LF") << u"a\r\nb\rc"_qs << u"\\r"_qs << u"x"_qs << true << 0 << false << 4 << 1 << false;
    QTest::newRow("regex: never the LF of a CR LF") << u"a\r\nb\nc"_qs << u"\\n"_qs << u"x"_qs << true << 0 << false << 4 << 1 << false;
    // The dot takes the whole surrogate pair, so a.b spans 4 units.
    QTest::newRow("regex: a pair as one") << (u"a"_qs + e + u"b"_qs) << u"a.b"_qs << u"x"_qs << true << 0 << false << 0 << 4 << false;
    QTest::newRow("regex: empty match") << u"ab"_qs << u"x*"_qs << u"x"_qs << true << 0 << false << 0 << 0 << false;
    // Again from an empty match at 0, the step moves on one character to 1.
    QTest::newRow("regex: empty match steps on") << u"ab"_qs << u"x*"_qs << u"x"_qs << true << 0 << true << 1 << 0 << false;
    // Moving on from 1 skips the whole pair at 1 and 2, landing at 3.
    QTest::newRow("regex: empty match past a pair") << (u"a"_qs + e + u"b"_qs) << u"x*"_qs << u"x"_qs << true << 1 << true << 3 << 0 << false;
    // Moving on from 1 skips both units of CR LF, landing at 3.
    QTest::newRow("regex: empty match past CR LF") << u"a\r\nb"_qs << u"x*"_qs << u"x"_qs << true << 1 << true << 3 << 0 << false;
    QTest::newRow("regex: empty match at the end, no wrap") << u"ab"_qs << u"x*"_qs << u"x"_qs << true << 2 << true << -1 << 0 << false;
    // At the end with wrap on, the empty match wraps to 0.
    QTest::newRow("regex: empty match at the end wraps") << u"ab"_qs << u"x*"_qs << u"xw"_qs << true << 2 << true << 0 << 0 << true;
    // Width folding makes ＡＢＣ１２３ match [a-c]+\d+, and the length stays 6 units.
    QTest::newRow("regex and width") << u"ＡＢＣ１２３"_qs << u"[a-c]+\\d+"_qs << u"xz"_qs << true << 0 << false << 0 << 6 << false;
    // The pattern folds to a*b, but the folded asterisk matches only a literal asterisk: aab is
    // skipped and the match is a*b at 4.
    QTest::newRow("regex and width: folded sign stays literal") << u"aab a*b"_qs << u"ａ＊ｂ"_qs << u"xz"_qs << true << 0 << false << 4 << 3 << false;
    QTest::newRow("regex and kana") << u"カタカナ"_qs << u"か.か"_qs << u"xk"_qs << true << 0 << false << 0 << 3 << false;
    // ｶﾞｷ folds to がき under both choices, so it matches が[き] at 1 with the text's length of 3.
    QTest::newRow("regex, kana and width on half kana") << u"xｶﾞｷ"_qs << u"が[き]"_qs << u"xkz"_qs << true << 0 << false << 1 << 3 << false;
}

void tst_searchchoices::step()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, choices);
    QFETCH(bool, down);
    QFETCH(int, caret);
    QFETCH(bool, again);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, wrapped);

    SearchSettings s = settingsOf(find, choices);
    // FindDirection is 1 for down and 0 for up.
    s.FindDirection = down ? 1 : 0;
    // An again-step marks the caret as the last find and clears FindRestart. A fresh step sets
    // LastFoundStart to -1 and sets FindRestart.
    s.LastFoundStart = again ? caret : -1;
    s.FindRestart = !again;

    const SearchOutcome out = SearchStep(text, caret, s);
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    // For a no-match row only the absence is checked, so wrapped is not compared.
    if (start < 0) {
        QVERIFY(!out.match);
        return;
    }
    QVERIFY(out.match);
    QCOMPARE(out.match->start, start);
    QCOMPARE(out.match->length, length);
    QCOMPARE(out.wrapped, wrapped);
}

void tst_searchchoices::foldsFromUnicodeData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("width");
    QTest::addColumn<bool>("kana");
    QTest::addColumn<QString>("folded");
    QTest::newRow("fullwidth latin and signs") << u"Ｚｚ０９！～"_qs << true << false << u"Zz09!~"_qs;
    QTest::newRow("half kana with marks") << u"ﾊﾟﾊﾞﾊｰ"_qs << true << false << u"パバハー"_qs;
    // A lone half-width voiced mark has no letter to join, so it becomes U+3099 and the following
    // a is left alone.
    QTest::newRow("half-width mark alone stays a mark") << u"ﾞa"_qs << true << false << QString(QChar(0x3099)) + u"a"_qs;
    QTest::newRow("kana only: half kana kept") << u"ｱあ"_qs << false << true << u"ｱア"_qs;
    QTest::newRow("kana: small and iteration marks") << u"ぁゕゖゞ"_qs << false << true << u"ァヵヶヾ"_qs;
    // Kana folding leaves this hiragana digraph unchanged rather than mapping it to a katakana
    // digraph.
    QTest::newRow("kana: yori digraph is not koto") << QString(QChar(0x309F)) << false << true << QString(QChar(0x309F));
    QTest::newRow("kanji and ASCII untouched") << u"漢字abc"_qs << true << true << u"漢字abc"_qs;
}

void tst_searchchoices::foldsFromUnicodeData()
{
    QFETCH(QString, text);
    QFETCH(bool, width);
    QFETCH(bool, kana);
    QFETCH(QString, folded);
    // FoldText takes the width and kana choices as two separate flags, so each row can test either
    // alone.
    QCOMPARE(FoldText(text, width, kana), folded);
}

// A regex that fails to parse gives no match even with wrap on, plus an error naming the pattern
// and a place. For this four-character pattern the place is 5, one past its last character.
void tst_searchchoices::badPatternNamesFaultAndPlace()
{
    SearchSettings s;
    s.FindText = u"ab(c"_qs;
    s.Regex = true;
    s.Wrap = true;
    const SearchOutcome out = SearchStep(u"ab(c ab(c"_qs, 0, s);
    QVERIFY(!out.match);
    QVERIFY(out.error.contains(u"ab(c"_qs));
    QVERIFY2(out.error.contains(u"5 文字目"_qs), qPrintable(out.error));
    // For a pattern that parses, PatternError returns an empty string.
    QVERIFY(PatternError(u"a(b)c"_qs).isEmpty());
}

void tst_searchchoices::replacementGroups_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("refused");
    // \0 stands for the whole match and is always allowed; \1 and \2 exist here.
    QTest::newRow("groups it has") << u"(a)(b)"_qs << u"\\2\\1\\0"_qs << false;
    // The pattern has two groups, so \3 is refused.
    QTest::newRow("a group it lacks") << u"(a)(b)"_qs << u"x\\3"_qs << true;
    QTest::newRow("no groups, \\1") << u"ab"_qs << u"\\1"_qs << true;
    QTest::newRow("an escaped backslash") << u"ab"_qs << u"\\\\1"_qs << false;
    // Only ASCII digits make a group reference; \１ is left as text.
    QTest::newRow("fullwidth digit is text") << u"ab"_qs << u"\\１"_qs << false;
}

void tst_searchchoices::replacementGroups()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(bool, refused);
    // CheckReplacement returns a message when it refuses a replacement, and an empty string
    // otherwise.
    QCOMPARE(!CheckReplacement(pattern, replacement).isEmpty(), refused);
}

void tst_searchchoices::everyMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("matches"); // start:length, ...
    // Matches do not overlap. aa is found at 0 and 2, and the last a is left over.
    QTest::newRow("plain, no overlaps") << u"aaaaa"_qs << u"aa"_qs << u""_qs << u"0:2 2:2"_qs;
    QTest::newRow("plain ignoring case") << u"Ab aB"_qs << u"ab"_qs << u""_qs << u"0:2 3:2"_qs;
    // In か0 ｶﾞ1-2 カ3 ガ4, が matches the pair at 1 with length 2 and ガ at 4 with length 1. か and カ
    // are unvoiced, so they do not match.
    QTest::newRow("width and kana, lengths as in the text") << u"かｶﾞカガ"_qs << u"が"_qs << u"zk"_qs << u"1:2 4:1"_qs;
    // Empty matches step on one character each, including one at the end, at 2.
    QTest::newRow("regex empty matches step on") << u"ab"_qs << u"x*"_qs << u"x"_qs << u"0:0 1:0 2:0"_qs;
    // Positions are a0 \r1 \n2 b3 \r4 c5 \n6 d7, so each one-letter line is found whatever break
    // ends it.
    QTest::newRow("regex lines of every break") << u"a\r\nb\rc\nd"_qs << u"^\\w$"_qs << u"x"_qs << u"0:1 3:1 5:1 7:1"_qs;
    // Empty lines are found at 0 and 2. Position 1, between CR and LF, is never a line start.
    QTest::newRow("regex empty lines, never inside CR LF") << u"\r\n\r\na"_qs << u"^$"_qs << u"x"_qs << u"0:0 2:0"_qs;
    // A pattern that does not parse calls the callback for no match and raises nothing here.
    QTest::newRow("bad pattern: none") << u"a(b"_qs << u"a(b"_qs << u"x"_qs << u""_qs;
}

void tst_searchchoices::everyMatch()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, choices);
    QFETCH(QString, matches);
    QStringList found;
    ForEachMatch(text, settingsOf(find, choices), [&](const SearchMatch &m) {
        found << QStringLiteral("%1:%2").arg(m.start).arg(m.length);
        // Returning true asks ForEachMatch for the next match.
        return true;
    });
    QCOMPARE(found.join(u' '), matches);
}

void tst_searchchoices::expandReplacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("groups swapped") << u"x a@b"_qs << u"(\\w)@(\\w)"_qs << u"x"_qs << u"\\2-\\1 \\0\\\\"_qs << u"b-a a@b\\"_qs;
    // Groups are copied from the text as it stands, so fullwidth ＡＢ becomes ＢＡ, not BA.
    QTest::newRow("groups as in the text") << u"ＡＢ"_qs << u"(a)(b)"_qs << u"xz"_qs << u"\\2\\1"_qs << u"ＢＡ"_qs;
    // An optional group that took no part expands to nothing.
    QTest::newRow("unset group is empty") << u"b"_qs << u"(a)?b"_qs << u"x"_qs << u"[\\1]"_qs << u"[]"_qs;
    // Without regex, the replacement is literal and the backslash is kept.
    QTest::newRow("plain keeps backslashes") << u"ab"_qs << u"ab"_qs << u""_qs << u"\\1"_qs << u"\\1"_qs;
}

void tst_searchchoices::expandReplacement()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, choices);
    QFETCH(QString, replacement);
    QFETCH(QString, expanded);
    const SearchSettings s = settingsOf(find, choices);
    std::optional<SearchMatch> first;
    ForEachMatch(text, s, [&](const SearchMatch &m) {
        first = m;
        // Returning false stops ForEachMatch after the first match, which is all this row needs.
        return false;
    });
    QVERIFY(first);
    // s.Regex tells ExpandReplacement whether to read group references at all.
    QCOMPARE(ExpandReplacement(text, *first, replacement, s.Regex), expanded);
}


// A long text is folded a stretch at a time as a step reads it: joined kana, surrogate pairs
// and matches lying across the places where stretches meet are found as in the text folded
// whole, from carets all round those places, both ways.
void tst_searchchoices::longTextStepsAgreeWithEveryMatch_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("width");
    QTest::addColumn<bool>("kana");
    QTest::addColumn<int>("matchCase");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("matches"); // at least
    // The pieces mix joined half-width kana, fullwidth and plain letters, both kana forms, and a
    // surrogate pair before half- and full-width kana.
    const QStringList mixed = {u"ｶﾞX"_qs, u"ガx"_qs, u"ＡＢＣ"_qs, u"abc"_qs, u"カナ"_qs, u"かな"_qs,
                               u"\U0001F600ｶﾅ"_qs, u"\U0001F600カナ"_qs};
    QTest::newRow("joined kana, width") << u"ガＸ"_qs << true << false << 1 << mixed << 20;
    QTest::newRow("joined kana, width and kana") << u"がx"_qs << true << true << 0 << mixed << 20;
    QTest::newRow("letters, width ignoring case") << u"abc"_qs << true << false << 0 << mixed << 20;
    QTest::newRow("kana only") << u"かな"_qs << false << true << 1 << mixed << 20;
    QTest::newRow("after a surrogate pair") << u"\U0001F600ｶﾅ"_qs << true << true << 0 << mixed << 20;
    // Only joined kana: the kana alone is never found, wherever a stretch ends.
    QTest::newRow("a kana, never one whose mark joins it") << u"カ"_qs << true << false << 1 << QStringList{u"ｶﾞ"_qs} << 0;
    // Two different joined pieces alternate, so not every match is the same piece.
    QTest::newRow("a kana whose mark joins it") << u"ガ"_qs << true << true << 1 << QStringList{u"ｶﾞ"_qs, u"ﾊﾟ"_qs} << 20;
}

void tst_searchchoices::longTextStepsAgreeWithEveryMatch()
{
    QFETCH(QString, find);
    QFETCH(bool, width);
    QFETCH(bool, kana);
    QFETCH(int, matchCase);
    QFETCH(QStringList, pieces);
    QFETCH(int, matches);
    // Matches placed across every 4096th place, so that some lie across a stretch's edge
    // whatever its size, and the mark of a joined kana falls just after many of them.
    QString text;
    int k = 0;
    // The text reaches at least a million units. Each piece is placed so that it starts k%5 units
    // before the next multiple of 4096, with k already incremented.
    while (text.size() < 1000000) {
        const QString &piece = pieces[k++ % pieces.size()];
        // Worked from an empty text: k becomes 1, the edge is 4096, and 4095 dots put the first
        // piece at 4095. For ｶﾞX the size is then 4098, the next edge is 8192, and k=2 gives 4092
        // dots, so the piece starts at 8190.
        const qsizetype edge = (text.size() / 4096 + 1) * 4096;
        text += QString(edge - text.size() - (k % 5), u'.');
        text += piece;
    }
    SearchSettings s;
    s.FindText = find;
    s.IgnoreWidth = width;
    s.IgnoreKana = kana;
    s.FindMatchCase = qint16(matchCase);
    // Every step below is fresh from its caret. The direction is set before each call.
    s.FindRestart = true;
    std::vector<qsizetype> starts;
    std::vector<qsizetype> lengths;
    // The binary searches below rely on these starts arriving in ascending order.
    ForEachMatch(text, s, [&](const SearchMatch &m) {
        starts.push_back(m.start);
        lengths.push_back(m.length);
        return true;
    });
    // This guards against a pattern that never matches, which would make the step checks pass for
    // nothing.
    QVERIFY(starts.size() >= size_t(matches));
    // Every third edge is tried, at 4096, 16384 and so on, each from carets running 6 units before
    // it to 3 after it.
    for (qsizetype edge = 4096; edge < text.size(); edge += 4096 * 3) {
        for (qsizetype caret = edge - 6; caret <= edge + 3; ++caret) {
            s.FindDirection = 1;
            const SearchOutcome down = SearchStep(text, caret, s);
            // Downward, the expected match is the first one starting at or after the caret. A
            // match starting exactly at the caret counts.
            const auto next = std::lower_bound(starts.begin(), starts.end(), caret);
            if (next == starts.end()) {
                QVERIFY(!down.match);
            } else {
                QVERIFY(down.match);
                QCOMPARE(down.match->start, *next);
                QCOMPARE(down.match->length, lengths[size_t(next - starts.begin())]);
            }
            s.FindDirection = 0;
            const SearchOutcome up = SearchStep(text, caret, s);
            // Upward, the expected match is the last one starting at or before caret-2. With a
            // match at 4095 and caret 4097, that one is expected; from caret 4096 an earlier one
            // is.
            const auto before = std::upper_bound(starts.begin(), starts.end(), caret - 2);
            if (before == starts.begin()) {
                QVERIFY(!up.match);
            } else {
                QVERIFY(up.match);
                // Only the start is compared upward, and the length is checked by the downward
                // steps.
                QCOMPARE(up.match->start, *(before - 1));
            }
        }
    }
}

QTEST_GUILESS_MAIN(tst_searchchoices)
#include "tst_searchchoices.moc"
