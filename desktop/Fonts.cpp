#include "desktop/Fonts.h"

#include <QFontDatabase>
#include <QSet>
#include <QStringList>

#ifdef KORVI_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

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

namespace {

// The family the design font is drawn in here: the design face when installed, else the first
// stand-in that is. Named directly, a font skips Qt's failed lookup of a missing family, which
// asks fontconfig for a list of fallbacks on every new size and weight (a few million
// instructions each, at start-up most of all).
QString installedDesignFamily()
{
    static const QString family = [] {
        const QStringList installed = DistinctFamilies(QFontDatabase::families());
        QStringList wanted = QFont::substitutes(kDesignFamily);
        wanted.prepend(kDesignFamily);
        for (const QString &name : std::as_const(wanted)) {
            for (const QString &have : installed) {
                if (have.compare(name, Qt::CaseInsensitive) == 0)
                    return have;
            }
        }
        return kDesignFamily; // none installed: Qt's own substitution and fallbacks
    }();
    return family;
}

} // namespace

QFont DesignFont(double pointSize, bool bold)
{
    QFont font(installedDesignFamily());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QStringList DistinctFamilies(const QStringList &families)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &family : families) {
        QString name = family;
        const qsizetype foundry = name.endsWith(QLatin1Char(']')) ? name.lastIndexOf(QLatin1String(" [")) : -1;
        if (foundry > 0)
            name.truncate(foundry);
        if (seen.contains(name.toCaseFolded()))
            continue;
        seen.insert(name.toCaseFolded());
        out << name;
    }
    return out;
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
    return overriddenFonts().isEmpty() ? DistinctFamilies(QFontDatabase::families()) : overriddenFonts();
}

void OverrideScreenFonts(const QStringList &families)
{
    overriddenFonts() = families;
}

FontConfigPreload::FontConfigPreload()
{
#ifdef KORVI_HAVE_FONTCONFIG
    // The toolkit's font database calls FcInit itself; once this one has run, that call finds
    // the configuration loaded and returns at once.
    m_reader = std::thread([] { FcInit(); });
#endif
}

FontConfigPreload::~FontConfigPreload()
{
    Wait();
}

void FontConfigPreload::Wait()
{
    if (m_reader.joinable())
        m_reader.join();
}
