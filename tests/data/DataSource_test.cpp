#include "data/DataSource.h"
#include "data/LibraryBackend.h"

#include <gtest/gtest.h>

struct DisplayCase {
    const char *uri;
    const char *shown;
};

class LibraryDisplay : public ::testing::TestWithParam<DisplayCase> {};

// A password in the URI never reaches the screen: a server is named by host
// and database alone.
TEST_P(LibraryDisplay, ServerByHostAndDatabaseWithoutPassword)
{
    DataSource s;
    s.kind = DataSource::Server;
    s.uri = QString::fromUtf8(GetParam().uri);
    s.password = "secret";
    const QString shown = LibraryBackend::ForSource(s, "/x")->displayName();
    EXPECT_EQ(shown, QString::fromUtf8(GetParam().shown));
    EXPECT_FALSE(shown.contains("secret"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryDisplay,
    ::testing::Values(DisplayCase{"postgresql://kestrune@dbhost/kestrune?sslmode=require", "服务器 dbhost/kestrune"},
                      DisplayCase{"postgresql://kestrune:secret@dbhost:5433/kestrune", "服务器 dbhost/kestrune"},
                      DisplayCase{"postgresql://dbhost/kestrune?password=secret&sslmode=require",
                                  "服务器 dbhost/kestrune"},
                      DisplayCase{"postgresql:///kestrune", "服务器 本机/kestrune"}));

TEST(LibraryDisplay, FileIsItsPath)
{
    DataSource s;
    EXPECT_EQ(LibraryBackend::ForSource(s, "/data")->displayName(), "/data/ProSys.mdb");
    s.path = "/elsewhere/lib.mdb";
    EXPECT_EQ(LibraryBackend::ForSource(s, "/data")->displayName(), "/elsewhere/lib.mdb");
}
