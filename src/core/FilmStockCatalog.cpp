#include "core/FilmStockCatalog.h"

#include <QHash>
#include <QSet>

namespace FilmStockCatalog {

const QList<FilmStock>& all()
{
    static const QList<FilmStock> table{
        {QStringLiteral("Kodak Portra 160"), QStringLiteral("KODAK PORTRA 160"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Portra 400"), QStringLiteral("KODAK PORTRA 400"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Portra 800"), QStringLiteral("KODAK PORTRA 800"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Ektar 100"), QStringLiteral("KODAK EKTAR 100"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Ektachrome E100"), QStringLiteral("KODAK E100"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Gold 200"), QStringLiteral("KODAK 200"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Gold 200 (older 135)"), QStringLiteral("GB 200-7 KODAK"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak ColorPlus 200"), QStringLiteral("KODAK 200-8"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Kodacolor 200"), QStringLiteral("KODAK 200-8"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Kodacolor 100"), QStringLiteral("KODAK 100-8"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Pro Image 100"), QStringLiteral("KODAK PRO 100"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak UltraMax 400"), QStringLiteral("GC 400"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak UltraMax 400 (older · 8)"), QStringLiteral("GC 400-8"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak UltraMax 400 (older · 9)"), QStringLiteral("GC 400-9"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Tri-X 400"), QStringLiteral("KODAK 400TX"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak T-Max 100"), QStringLiteral("KODAK 100TMX"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak T-Max 400"), QStringLiteral("KODAK 400TMY-2"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak T-Max P3200"), QStringLiteral("KODAK P3200TMZ"), QStringLiteral("KODAK"), true},
        {QStringLiteral("Kodak Ektacolor Pro 160"), placeholderMarking, QStringLiteral("KODAK · EASTMAN 2026"), false},
        {QStringLiteral("Kodak Ektacolor Pro 400"), placeholderMarking, QStringLiteral("KODAK · EASTMAN 2026"), false},
        {QStringLiteral("Kodak Ektacolor Pro 800"), placeholderMarking, QStringLiteral("KODAK · EASTMAN 2026"), false},
        {QStringLiteral("Kodak Ektapan 100"), placeholderMarking, QStringLiteral("KODAK · EASTMAN 2026"), false},
        {QStringLiteral("Kodak Ektapan 400"), placeholderMarking, QStringLiteral("KODAK · EASTMAN 2026"), false},
        {QStringLiteral("Kodak Ektapan P3200"), placeholderMarking, QStringLiteral("KODAK · EASTMAN 2026"), false},
        {QStringLiteral("Fujifilm Velvia 50"), QStringLiteral("RVP 50"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujifilm Velvia 100"), QStringLiteral("RVP 100"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujifilm Provia 100F"), QStringLiteral("RDPIII"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujifilm Acros II 100"), QStringLiteral("ACROS 100 II"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujifilm 200"), QStringLiteral("FUJI 200"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujifilm 400"), QStringLiteral("FUJI 400"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujicolor 100"), QStringLiteral("FUJI 100"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Fujicolor Superia Premium 400"), QStringLiteral("SUPERIA X-TRA 400"), QStringLiteral("FUJIFILM"), true},
        {QStringLiteral("Ilford Pan F Plus 50"), QStringLiteral("ILFORD PAN F PLUS"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford FP4 Plus 125"), QStringLiteral("ILFORD FP4 PLUS"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford HP5 Plus 400"), QStringLiteral("ILFORD HP5 PLUS"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford Delta 100"), QStringLiteral("ILFORD 100 DELTA"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford Delta 400"), QStringLiteral("ILFORD 400 DELTA"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford Delta 3200"), QStringLiteral("ILFORD 3200 DELTA"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford XP2 Super 400"), QStringLiteral("ILFORD XP2 SUPER"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford SFX 200"), QStringLiteral("ILFORD SFX 200"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Ilford Ortho Plus"), QStringLiteral("ILFORD ORTHO PLUS"), QStringLiteral("ILFORD"), true},
        {QStringLiteral("Kentmere Pan 100"), QStringLiteral("K 100"), QStringLiteral("KENTMERE"), true},
        {QStringLiteral("Kentmere Pan 200"), QStringLiteral("K 200"), QStringLiteral("KENTMERE"), true},
        {QStringLiteral("Kentmere Pan 400"), QStringLiteral("K 400"), QStringLiteral("KENTMERE"), true},
        {QStringLiteral("CineStill 50D"), QStringLiteral("CINESTILL 50D"), QStringLiteral("CINESTILL"), true},
        {QStringLiteral("CineStill 400D"), QStringLiteral("CINESTILL 400D"), QStringLiteral("CINESTILL"), true},
        {QStringLiteral("CineStill 800T"), QStringLiteral("CINESTILL 800T"), QStringLiteral("CINESTILL"), true},
        {QStringLiteral("CineStill BwXX"), QStringLiteral("CINESTILL BwXX"), QStringLiteral("CINESTILL"), true},
        {QStringLiteral("Harman Phoenix / Phoenix II"), QStringLiteral("HARMAN PHOENIX"), QStringLiteral("HARMAN"), true},
        {QStringLiteral("Harman Red 125"), QStringLiteral("HARMAN RED"), QStringLiteral("HARMAN"), true},
        {QStringLiteral("Harman Switch Azure 125"), QStringLiteral("HARMAN SWITCH AZURE"), QStringLiteral("HARMAN"), true},
        {QStringLiteral("Fomapan 100 Classic"), QStringLiteral("FOMAPAN 100"), QStringLiteral("FOMA"), true},
        {QStringLiteral("Fomapan 200 Creative"), QStringLiteral("FOMAPAN 200"), QStringLiteral("FOMA"), true},
        {QStringLiteral("Fomapan 400 Action"), QStringLiteral("FOMAPAN 400"), QStringLiteral("FOMA"), true},
        {QStringLiteral("Foma Ortho 400"), QStringLiteral("FOMA ORTHO 400"), QStringLiteral("FOMA"), true},
        {QStringLiteral("Foma Retropan 320 Soft"), QStringLiteral("RETROPAN 320"), QStringLiteral("FOMA"), true},
        {QStringLiteral("ADOX CHS 100 II"), QStringLiteral("ADOX CHS 100 II"), QStringLiteral("ADOX"), true},
        {QStringLiteral("ADOX HR-50"), QStringLiteral("ADOX HR-50"), QStringLiteral("ADOX"), true},
        {QStringLiteral("ADOX CMS 20 II"), QStringLiteral("ADOX CMS 20 II"), QStringLiteral("ADOX"), true},
        {QStringLiteral("ADOX SCALA 50"), QStringLiteral("ADOX SCALA 50"), QStringLiteral("ADOX"), true},
        {QStringLiteral("Rollei RPX 25"), QStringLiteral("ROLLEI RPX 25"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei RPX 100"), QStringLiteral("ROLLEI RPX 100"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei RPX 400"), QStringLiteral("ROLLEI RPX 400"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei Retro 80S"), QStringLiteral("ROLLEI RETRO 80S"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei Retro 400S"), QStringLiteral("ROLLEI RETRO 400S"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei Superpan 200"), QStringLiteral("ROLLEI SUPERPAN 200"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei Infrared 400"), QStringLiteral("ROLLEI INFRARED 400"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("Rollei Ortho 25 Plus"), QStringLiteral("ROLLEI ORTHO 25"), QStringLiteral("ROLLEI"), true},
        {QStringLiteral("AgfaPhoto APX 100"), QStringLiteral("AGFA APX 100"), QStringLiteral("AGFA"), true},
        {QStringLiteral("AgfaPhoto APX 400"), QStringLiteral("AGFA APX 400"), QStringLiteral("AGFA"), true},
        {QStringLiteral("Bergger Pancro 400"), QStringLiteral("BERGGER PANCHRO 400"), QStringLiteral("BERGGER"), true},
        {QStringLiteral("ORWO UN54"), QStringLiteral("ORWO UN54"), QStringLiteral("ORWO / WOLFEN"), true},
        {QStringLiteral("ORWO N74 / P400"), QStringLiteral("ORWO N74"), QStringLiteral("ORWO / WOLFEN"), true},
        {QStringLiteral("Wolfen NP100"), QStringLiteral("WOLFEN NP100"), QStringLiteral("ORWO / WOLFEN"), true},
        {QStringLiteral("Wolfen NC400"), QStringLiteral("WOLFEN NC400"), QStringLiteral("ORWO / WOLFEN"), true},
        {QStringLiteral("Ferrania P30"), QStringLiteral("FERRANIA P30"), QStringLiteral("FERRANIA"), true},
        {QStringLiteral("Ferrania P33"), QStringLiteral("FERRANIA P33"), QStringLiteral("FERRANIA"), true},
        {QStringLiteral("Ferrania Orto 50"), QStringLiteral("FERRANIA ORTO"), QStringLiteral("FERRANIA"), true},
        {QStringLiteral("Kodak Vision3 50D 5203"), QStringLiteral("EASTMAN 5203"), QStringLiteral("KODAK MOTION PICTURE"), true},
        {QStringLiteral("Kodak Vision3 200T 5213"), QStringLiteral("EASTMAN 5213"), QStringLiteral("KODAK MOTION PICTURE"), true},
        {QStringLiteral("Kodak Vision3 250D 5207"), QStringLiteral("EASTMAN 5207"), QStringLiteral("KODAK MOTION PICTURE"), true},
        {QStringLiteral("Kodak Vision3 500T 5219"), QStringLiteral("EASTMAN 5219"), QStringLiteral("KODAK MOTION PICTURE"), true},
        {QStringLiteral("Kodak Verita 200D 5206"), QStringLiteral("EASTMAN 5206"), QStringLiteral("KODAK MOTION PICTURE"), true},
        {QStringLiteral("Kodak Double-X 5222"), QStringLiteral("EASTMAN 5222"), QStringLiteral("KODAK MOTION PICTURE"), true},
        {QStringLiteral("Kodak Ektachrome 100D 5294"), QStringLiteral("EASTMAN 5294"), QStringLiteral("KODAK MOTION PICTURE"), true},
    };
    return table;
}

const QList<FilmStock>& available()
{
    static const QList<FilmStock> rows = [] {
        QList<FilmStock> verified;
        for (const FilmStock& stock : all()) {
            if (stock.verified)
                verified.append(stock);
        }
        return verified;
    }();
    return rows;
}

const QStringList& brands()
{
    static const QStringList names = [] {
        QStringList ordered;
        for (const FilmStock& stock : available()) {
            if (!ordered.contains(stock.brand))
                ordered.append(stock.brand);
        }
        return ordered;
    }();
    return names;
}

std::optional<FilmStock> item(const QString& named)
{
    for (const FilmStock& stock : all()) {
        if (stock.name == named || stock.marking == named)
            return stock;
    }
    return std::nullopt;
}

QString printableLabel(const std::optional<QString>& label, const QString& stock)
{
    const QString custom = label ? label->trimmed() : QString();
    if (!custom.isEmpty() && custom != placeholderMarking)
        return custom;
    const std::optional<FilmStock> row = item(stock);
    if (!row)
        return stock;
    return row->verified ? row->marking : QString();
}

} // namespace FilmStockCatalog

size_t qHash(const FilmStock& stock, size_t seed)
{
    return qHashMulti(seed, stock.name, stock.marking, stock.brand, stock.verified);
}
