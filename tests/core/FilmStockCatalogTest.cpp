#include "core/FilmStockCatalog.h"
#include "support/TestSupport.h"

TEST(FilmStockCatalog, TableShape)
{
    EXPECT_EQ(FilmStockCatalog::all().size(), 85);
    EXPECT_EQ(FilmStockCatalog::available().size(), 79);
    EXPECT_EQ(FilmStockCatalog::all().last().name, QStringLiteral("Kodak Ektachrome 100D 5294"));
    EXPECT_EQ(FilmStockCatalog::brands(),
              (QStringList{"KODAK", "FUJIFILM", "ILFORD", "KENTMERE", "CINESTILL", "HARMAN", "FOMA",
                           "ADOX", "ROLLEI", "AGFA", "BERGGER", "ORWO / WOLFEN", "FERRANIA",
                           "KODAK MOTION PICTURE"}));
    for (const FilmStock& stock : FilmStockCatalog::available()) {
        EXPECT_TRUE(stock.verified);
        EXPECT_NE(stock.marking, FilmStockCatalog::placeholderMarking);
        EXPECT_FALSE(stock.name.startsWith(QStringLiteral("Kodak Ektacolor Pro")));
        EXPECT_FALSE(stock.name.startsWith(QStringLiteral("Kodak Ektapan")));
    }
}

TEST(FilmStockCatalog, ItemByNameThenMarking)
{
    struct Case {
        const char* query;
        const char* expectedName; // nullptr: no row
    };
    const Case cases[] = {
        {"KODAK 200-8", "Kodak ColorPlus 200"}, // first of two rows with that marking
        {"RDPIII", "Fujifilm Provia 100F"},
        {"Kodak Portra 400", "Kodak Portra 400"},
        {"kodak portra 400", nullptr},
        {"Kodak Ektapan 400", "Kodak Ektapan 400"}, // unverified rows are found too
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto row = FilmStockCatalog::item(QString::fromUtf8(c.query));
        if (c.expectedName) {
            ASSERT_TRUE(row);
            EXPECT_EQ(row->name, QString::fromUtf8(c.expectedName));
        } else {
            EXPECT_FALSE(row);
        }
    }
}

TEST(FilmStockCatalog, PrintableLabel)
{
    struct Case {
        const char* name;
        std::optional<QString> label;
        const char* stock;
        const char* expected;
    };
    const Case cases[] = {
        {"no label", std::nullopt, "Kodak Portra 400", "KODAK PORTRA 400"},
        {"only spaces", QStringLiteral("   "), "Kodak Portra 400", "KODAK PORTRA 400"},
        {"trimmed custom label keeps its case", QStringLiteral("  my Roll\n"), "Kodak Portra 400", "my Roll"},
        {"placeholder counts as none", FilmStockCatalog::placeholderMarking, "Ilford HP5 Plus 400", "ILFORD HP5 PLUS"},
        {"unverified stock prints nothing", std::nullopt, "Kodak Ektapan 400", ""},
        {"unknown stock prints itself", std::nullopt, "Grandpa's Film 100", "Grandpa's Film 100"},
        {"stock given by its marking", std::nullopt, "RVP 50", "RVP 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FilmStockCatalog::printableLabel(c.label, QString::fromUtf8(c.stock)), QString::fromUtf8(c.expected));
    }
}

TEST(FilmStockCatalog, EqualityAndHashUseAllFields)
{
    FilmStock a = FilmStockCatalog::all()[0];
    FilmStock b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.verified = false;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), QStringLiteral("Kodak Portra 160"));
}
