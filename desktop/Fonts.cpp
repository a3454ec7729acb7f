#include "desktop/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
const QString kDesignFamily = QStringLiteral("ＭＳ Ｐゴシック");
}

void InstallFontSubstitutes()
{
    // IPAPGothic has the widths of the design face; the others are usual Japanese gothics.
    const QStringList standIns = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                  QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                                  QStringLiteral("Takao PGothic")};
    QFont::insertSubstitutions(kDesignFamily, standIns);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), standIns);
}

QFont DesignFont(double pointSize, bool bold)
{
    QFont font(kDesignFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

namespace {

QStringList &overriddenFonts()
{
    static QStringList families;
    return families;
}

} // namespace

QStringList ScreenFonts()
{
    return overriddenFonts().isEmpty() ? QFontDatabase::families() : overriddenFonts();
}

void OverrideScreenFonts(const QStringList &families)
{
    overriddenFonts() = families;
}
