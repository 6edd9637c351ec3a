#include "data/DataSource.h"

#include <gtest/gtest.h>

struct DisplayCase {
    const char *uri;
    const char *shown;
};

class DataSourceDisplay : public ::testing::TestWithParam<DisplayCase> {};

// A password in the URI never reaches the screen.
TEST_P(DataSourceDisplay, ServerUriWithoutPassword)
{
    DataSource s;
    s.kind = DataSource::Server;
    s.uri = QString::fromUtf8(GetParam().uri);
    s.password = "secret";
    EXPECT_EQ(DataSourceDisplayName(s, "/x/ProSys.mdb"), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, DataSourceDisplay,
                         ::testing::Values(DisplayCase{"postgresql://kestrune@dbhost/kestrune?sslmode=require",
                                                       "postgresql://kestrune@dbhost/kestrune?sslmode=require"},
                                           DisplayCase{"postgresql://kestrune:secret@dbhost:5433/kestrune",
                                                       "postgresql://kestrune@dbhost:5433/kestrune"},
                                           DisplayCase{"postgresql://dbhost/kestrune?password=secret&sslmode=require",
                                                       "postgresql://dbhost/kestrune?sslmode=require"}));

TEST(DataSourceDisplay, FileIsItsPath)
{
    DataSource s;
    EXPECT_EQ(DataSourceDisplayName(s, "/data/ProSys.mdb"), "/data/ProSys.mdb");
    s.path = "/elsewhere/lib.mdb";
    EXPECT_EQ(DataSourceDisplayName(s, "/data/ProSys.mdb"), "/elsewhere/lib.mdb");
}
