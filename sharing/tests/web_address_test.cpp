#include "sharing/web_address.h"

#include <gtest/gtest.h>

namespace orvante::sharing {
namespace {

TEST(WebAddress, TakesApartWhatItAccepts) {
  const struct {
    const char* text;
    const char* scheme;
    bool user_info;
    const char* host;
    int port;  // 0: none written
    const char* path;
  } cases[] = {
      {"http://127.0.0.1/api/", "http", false, "127.0.0.1", 0, "/api/"},
      {"HTTPS://db.example:8443", "https", false, "db.example", 8443, ""},
      {"http://[::1]:8080/api/", "http", false, "[::1]", 8080, "/api/"},
      {"http://[fe80::1:2.3.4.5]/", "http", false, "[fe80::1:2.3.4.5]", 0, "/"},
      {"http://user:secret@127.0.0.1/api/", "http", true, "127.0.0.1", 0, "/api/"},
      {"http://user:p@ss@127.0.0.1:81/", "http", true, "127.0.0.1", 81, "/"},
      {"http://user@[::1]:8080", "http", true, "[::1]", 8080, ""},
      {"https://db.example/api/?a=b:c@d", "https", false, "db.example", 0, "/api/?a=b:c@d"},
      {"https://db.example?x=1", "https", false, "db.example", 0, "?x=1"},
      {"http://host:65535/", "http", false, "host", 65535, "/"},
  };
  for (const auto& c : cases) {
    const auto address = ParseWebAddress(c.text);
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(address->scheme, c.scheme) << c.text;
    EXPECT_EQ(address->has_user_info, c.user_info) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port.value_or(0), c.port) << c.text;
    EXPECT_EQ(address->path, c.path) << c.text;
  }
}

TEST(WebAddress, RefusesWhatIsNotAnHttpAddress) {
  for (const char* text : {
           "",
           "127.0.0.1/api/",
           "ftp://db.example/",
           "file:///etc/passwd",
           "http:/db.example/",
           "https://",
           "http://:80/",
           "http://user@/",
           "http://a b/",
           "http://db.example/a b",
           "http://db.example/#frag",
           "http://db.\xC3\xA9xample/",
           "http://host:/",
           "http://host:0/",
           "http://host:65536/",
           "http://host:123456/",
           "http://host:8080:90/",
           "http://host:8o/",
           "http://[::1/",
           "http://[]/",
           "http://[127.0.0.1]/",
           "http://[::1]x/",
           "http://[::g]/",
       }) {
    EXPECT_FALSE(ParseWebAddress(text).has_value()) << text;
  }
}

TEST(WebAddress, UserInformationIsLeftOutOfWhatIsShown) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"http://user:secret@127.0.0.1/api/", "http://127.0.0.1/api/"},
      {"http://user:secret@127.0.0.1:8080/api/", "http://127.0.0.1:8080/api/"},
      {"http://a:b@c@[::1]:1/", "http://[::1]:1/"},
      {"ftp://user:secret@host", "ftp://host"},
      {"user:secret@host/x@y", "host/x@y"},
      {"http://host/api/?to=a@b", "http://host/api/?to=a@b"},
      {"https://db.example/", "https://db.example/"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutUserInfo(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace orvante::sharing
