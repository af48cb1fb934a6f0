#include "pbase/network/url.h"
#include "pbase/network/urlschemes.h"
#include "pbase/network/sockets/ipsock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace {

// Each segment in brackets, so one empty segment differs from none.
std::string PathText(const PStringArray & path)
{
  std::string text;
  for (PINDEX i = 0; i < path.GetSize(); ++i)
    text += "[" + std::string(path[i]) + "]";
  return text;
}

// ---------------------------------------------------------------- escaping

TEST(URLEscaping, TranslateEscapesWhatTheKindDoesNotAllow)
{
  struct Case { const char * text; PURL::TranslationType type; const char * expected; };
  const Case cases[] = {
    { "aZ09$-_.!*'(),", PURL::LoginTranslation, "aZ09$-_.!*'()," },
    { "+;?&=:@/ ", PURL::LoginTranslation, "+;?&=%3A%40%2F%20" },
    { "+:@&=;?/ ", PURL::PathTranslation, "+:@&=%3B%3F%2F%20" },
    { ":@+&=;/", PURL::QueryTranslation, ":@%2B%26%3D%3B%2F" },
    { "a b+c", PURL::QueryTranslation, "a+b%2Bc" },
    { "a b", PURL::PathTranslation, "a%20b" },
    { "100%\xE9~", PURL::PathTranslation, "100%25%E9%7E" },
    { "", PURL::QueryTranslation, "" },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, PURL::TranslateString(c.text, c.type)) << c.text;
}

TEST(URLEscaping, UntranslateDecodesCompleteEscapesOnce)
{
  struct Case { const char * text; PURL::TranslationType type; const char * expected; };
  const Case cases[] = {
    { "a+b%2Bc", PURL::QueryTranslation, "a b+c" },
    { "a+b%2Bc", PURL::PathTranslation, "a+b+c" },
    { "%41%4a%4A", PURL::LoginTranslation, "AJJ" },
    { "%2541", PURL::PathTranslation, "%41" },   // a decoded "%" is not decoded again
    { "%%41", PURL::PathTranslation, "%A" },
    { "%", PURL::PathTranslation, "%" },
    { "a%4", PURL::PathTranslation, "a%4" },
    { "%zz%4g", PURL::PathTranslation, "%zz%4g" },
    { "%E9", PURL::PathTranslation, "\xE9" },
    { "a%00b", PURL::PathTranslation, "a%00b" },  // a text cannot hold a NUL
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, PURL::UntranslateString(c.text, c.type)) << c.text;
}

TEST(URLEscaping, TranslationRoundTripsEveryByte)
{
  PString all;
  for (int c = 1; c < 256; ++c)
    all += static_cast<char>(c);
  for (PURL::TranslationType type : { PURL::LoginTranslation, PURL::PathTranslation, PURL::QueryTranslation })
    EXPECT_EQ(all, PURL::UntranslateString(PURL::TranslateString(all, type), type)) << type;
}

TEST(URLEscaping, SplitVarsJoinsRepeatedKeysAndSkipsEmptyKeys)
{
  PStringToString vars;
  PURL::SplitVars("a=1&b=x+y%2Bz&A=3&flag&&=lost&d=e=f&", vars, '&', '=');
  EXPECT_EQ(4, vars.GetSize());
  EXPECT_EQ("1,3", vars.GetValueOr("a"));
  EXPECT_EQ("x y+z", vars.GetValueOr("B"));
  EXPECT_TRUE(vars.Contains("flag"));
  EXPECT_EQ("", vars.GetValueOr("flag", "absent"));
  EXPECT_EQ("e=f", vars.GetValueOr("d"));

  PStringToString params;
  PURL::SplitVars("", params, ';', '=');
  EXPECT_EQ(0, params.GetSize());
  PURL::SplitVars("my+key=1;x", params, ';', '=');
  EXPECT_EQ("1", params.GetValueOr("MY KEY"));
  EXPECT_TRUE(params.Contains("x"));
}

// ---------------------------------------------------------------- parsing

struct ParseCase
{
  const char * text;
  const char * defaultScheme;
  bool result;
  const char * scheme;
  const char * user;
  const char * password;
  const char * host;
  unsigned port;
  bool portGiven;
  bool relative;
  const char * path;      // segments, each in brackets
  const char * pathStr;
  const char * rebuilt;   // the URL text afterwards
};

std::ostream & operator<<(std::ostream & strm, const ParseCase & c)
{
  return strm << '"' << c.text << '"' << (c.defaultScheme != nullptr ? c.defaultScheme : "");
}

class URLParse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(URLParse, GivesThePartsAndTheRebuiltText)
{
  const ParseCase & c = GetParam();
  PURL url;
  EXPECT_EQ(c.result, url.Parse(c.text, c.defaultScheme));
  EXPECT_EQ(c.scheme, url.GetScheme());
  EXPECT_EQ(c.user, url.GetUserName());
  EXPECT_EQ(c.password, url.GetPassword());
  EXPECT_EQ(c.host, url.GetHostName());
  EXPECT_EQ(c.port, url.GetPort());
  EXPECT_EQ(c.portGiven, url.GetPortSupplied());
  EXPECT_EQ(c.relative, url.IsRelative());
  EXPECT_EQ(c.path, PathText(url.GetPath()));
  EXPECT_EQ(c.pathStr, url.GetPathStr());
  EXPECT_EQ(c.rebuilt, url.AsString());

  // The text constructor parses alike.
  EXPECT_EQ(c.rebuilt, PURL(c.text, c.defaultScheme).AsString());
}

const ParseCase parseCases[] = {
  // text, default, result, scheme, user, password, host, port, given, relative, path, path text, rebuilt
  { "http://user:pass@host.example:8080/dir/file.html", nullptr, true, "http", "user", "pass", "host.example", 8080, true, false,
    "[dir][file.html]", "/dir/file.html", "http://user:pass@host.example:8080/dir/file.html" },
  { "http://host/", nullptr, true, "http", "", "", "host", 80, false, false, "[]", "/", "http://host/" },
  { "http://host", nullptr, true, "http", "", "", "host", 80, false, false, "", "", "http://host" },
  { "http://host:80/", nullptr, true, "http", "", "", "host", 80, true, false, "[]", "/", "http://host:80/" },
  { "http://host/a/../b", nullptr, true, "http", "", "", "host", 80, false, false, "[b]", "/a/../b", "http://host/b" },
  { "http://host/../b", nullptr, true, "http", "", "", "host", 80, false, false, "[..][b]", "/../b", "http://host/../b" },
  { "http://host/a/b/../../c", nullptr, true, "http", "", "", "host", 80, false, false, "[c]", "/a/b/../../c", "http://host/c" },
  { " \t http://host/x", nullptr, true, "http", "", "", "host", 80, false, false, "[x]", "/x", "http://host/x" },
  { "http://host:12ab/", nullptr, true, "http", "", "", "host", 12, true, false, "[]", "/", "http://host:12/" },
  { "http://host:65535/", nullptr, true, "http", "", "", "host", 65535, true, false, "[]", "/", "http://host:65535/" },
  // Refused texts leave an empty URL: a port that would wrap round to
  // another one, a host part whose second "@" makes part of the host a user.
  { "http://host:70000/", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://h:65617/", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://h:99999999999999999999/", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://@h@h", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://user@evil@host/", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "sip:alice@bob@host", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "callto:bob@ils.example:65536", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  // A host is printed as it is written, so it may not hold what no URL
  // carries; a "//" with nothing after it names no host.
  { "sip:<", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "sip:bob@ho st", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "sip:bob@host\t", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://h<x>/", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://host\"/x", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "file://a{b}/x", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "https://", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "file://", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "http://user%40evil@host/", nullptr, true, "http", "user@evil", "", "host", 80, false, false, "[]", "/",
    "http://user%40evil@host/" },
  { "http://[::1]:8080/x", nullptr, true, "http", "", "", "::1", 8080, true, false, "[x]", "/x", "http://[::1]:8080/x" },
  { "http://[::1]/", nullptr, true, "http", "", "", "::1", 80, false, false, "[]", "/", "http://[::1]/" },
  { "http://a%20b@host/%7Euser/a%2Fb", nullptr, true, "http", "a b", "", "host", 80, false, false,
    "[~user][a/b]", "/%7Euser/a%2Fb", "http://a%20b@host/%7Euser/a%2Fb" },
  { "http://@host/", nullptr, true, "http", "", "", "host", 80, false, false, "[]", "/", "http://host/" },
  { "www.example.com/index.html", nullptr, true, "http", "", "", "", 0, false, true,
    "[www.example.com][index.html]", "www.example.com/index.html", "www.example.com/index.html" },
  { "sip:alice@example.com:5070;transport=tcp", nullptr, true, "sip", "alice", "", "example.com", 5070, true, false,
    "", "", "sip:alice@example.com:5070;transport=tcp" },
  { "sip:example.com", nullptr, true, "sip", "", "", "example.com", 5060, false, false, "", "", "sip:example.com" },
  { "sip:bob:secret@[2001:db8::1]", nullptr, true, "sip", "bob", "secret", "2001:db8::1", 5060, false, false,
    "", "", "sip:bob:secret@[2001:db8::1]" },
  { "alice@example.com", "sip", true, "sip", "alice", "", "example.com", 5060, false, false, "", "", "sip:alice@example.com" },
  { "sips:bob@host", nullptr, true, "sips", "bob", "", "host", 5061, false, false, "", "", "sips:bob@host" },
  { "sip:", nullptr, false, "sip", "", "", "", 0, false, true, "", "", "" },
  { "h323:alice@gk.example;type=gk", nullptr, true, "h323", "alice", "", "gk.example", 1719, false, false,
    "", "", "h323:alice@gk.example:1719;type=gk" },
  { "h323:alice@host", nullptr, true, "h323", "alice", "", "host", 1720, false, false, "", "", "h323:alice@host" },
  { "h323:alice@host;type=GK", nullptr, true, "h323", "alice", "", "host", 1720, false, false, "", "", "h323:alice@host;type=GK" },
  { "h323:alice", nullptr, false, "h323", "alice", "", "", 0, false, true, "", "", "" },
  { "h323s:bob@host", nullptr, true, "h323s", "bob", "", "host", 1300, false, false, "", "", "h323s:bob@host" },
  { "telnet:user:pw@host:2323", nullptr, true, "telnet", "user", "pw", "host", 2323, true, false, "", "", "telnet:user:pw@host:2323" },
  { "https://user@host/", nullptr, true, "https", "", "", "user@host", 443, false, false, "[]", "/", "https://user@host/" },
  { "ftp://anon:me@ftp.example/pub", nullptr, true, "ftp", "anon", "me", "ftp.example", 21, false, false,
    "[pub]", "/pub", "ftp://anon:me@ftp.example/pub" },
  { "rtsp://host/p?x=1", nullptr, true, "rtsp", "", "", "host", 554, false, false, "[p]", "/p", "rtsp://host/p?x=1" },
  { "rtspu://host/p?x=1", nullptr, true, "rtspu", "", "", "host", 554, false, false, "[p?x=1]", "/p?x=1", "rtspu://host/p%3Fx=1" },
  { "wais://:210/db", nullptr, true, "wais", "", "", "", 210, true, true, "[db]", "/db", "wais:/db" },
  { "mailto:user@example.com", nullptr, true, "mailto", "", "", "", 0, false, true, "", "user@example.com", "mailto:user@example.com" },
  { "news:comp.lang.c++", nullptr, true, "news", "", "", "", 0, false, true, "", "comp.lang.c++", "news:comp.lang.c++" },
  { "tel:+4930123", nullptr, true, "tel", "", "", "", 0, false, true, "", "+4930123", "tel:+4930123" },
  { "file:///C:/dir/file.txt", nullptr, true, "file", "", "", "", 0, false, true,
    "[C:][dir][file.txt]", "/C:/dir/file.txt", "file:/C:/dir/file.txt" },
  // Without a host a URL keeps in print the scheme its text named and the
  // "/" its path began with; a scheme without a path has nothing to print
  // that could say what it is.
  { "http:p", nullptr, true, "http", "", "", "", 0, false, true, "[p]", "p", "http:p" },
  { "http:/sip:", nullptr, true, "http", "", "", "", 0, false, true, "[sip:]", "/sip:", "http:/sip:" },
  { "/sip:", nullptr, true, "http", "", "", "", 0, false, true, "[sip:]", "/sip:", "/sip:" },
  { "sip:b@;l", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "sip:;transport=tcp", nullptr, false, "", "", "", "", 0, false, false, "", "", "" },
  { "callto:+4930123456", nullptr, true, "callto", "+4930123456", "", "", 0, false, false, "", "", "callto:+4930123456" },
  { "callto:myhost+type=ip", nullptr, true, "callto", "", "", "myhost", 0, false, false, "", "", "callto:myhost+type=ip" },
  { "callto:myhost+type=phone", nullptr, true, "callto", "myhost", "", "", 0, false, false, "", "", "callto:myhost+type=phone" },
  { "callto://bob@ils.example:1002", nullptr, true, "callto", "bob", "", "ils.example", 1002, true, false,
    "", "", "callto://bob@ils.example:1002" },
  { "callto:bob+gateway=gw.example:1720+password=pw", nullptr, true, "callto", "bob", "pw", "gw.example", 1720, true, false,
    "", "", "callto:bob+gateway=gw.example:1720+password=pw" },
  { "callto:dir.example/bob+type=directory", nullptr, true, "callto", "bob", "", "dir.example", 0, false, false,
    "", "", "callto:dir.example/bob+type=directory" },
  { "callto:alice%20smith", nullptr, true, "callto", "alice smith", "", "", 0, false, false, "", "", "callto:alice%20smith" },
  { "callto:", nullptr, true, "callto", "", "", "", 0, false, false, "", "", "callto:" },
  // Unregistered scheme names, letter case included.
  { "foo:bar", nullptr, true, "callto", "bar", "", "", 0, false, false, "", "", "foo:bar" },
  { "foo:bar", "http", true, "http", "", "", "", 0, false, true, "[foo:bar]", "foo:bar", "foo:bar" },
  { "HTTP://host/", nullptr, true, "callto", "host/", "", "", 0, false, false, "", "", "HTTP://host/" },
  { "", nullptr, false, "http", "", "", "", 0, false, true, "", "", "" },
  { "   ", nullptr, false, "http", "", "", "", 0, false, true, "", "", "" },
};

INSTANTIATE_TEST_SUITE_P(Cases, URLParse, ::testing::ValuesIn(parseCases));

TEST(URL, EmptyHostBecomesThisMachineOnlyForSchemesThatSaySo)
{
  PURL gopher("gopher://:70/x");
  EXPECT_EQ(PIPSocket::GetHostName(), gopher.GetHostName());
  EXPECT_FALSE(gopher.GetHostName().IsEmpty());
  EXPECT_FALSE(gopher.IsRelative());
  EXPECT_EQ("gopher://" + PIPSocket::GetHostName() + ":70/x", gopher.AsString());

  // "file" has no default port, "wais" does not ask for it.
  EXPECT_EQ("", PURL("file:///x").GetHostName());
  EXPECT_EQ("", PURL("wais://:210/x").GetHostName());
}

TEST(URL, QueryVariablesAreParsedAndRebuilt)
{
  PURL url("http://user@host.example:8080/a/b?b=2&a=x+y&A=3&flag");
  const PStringToString & vars = url.GetQueryVars();
  EXPECT_EQ(3, vars.GetSize());
  EXPECT_EQ("x y,3", vars.GetValueOr("a"));
  EXPECT_EQ("2", vars.GetValueOr("b"));
  EXPECT_EQ("", vars.GetValueOr("FLAG", "absent"));

  // Written back in the dictionary's order, "=" even for an empty value.
  const PString output = url.OutputVars();
  EXPECT_EQ("http://user@host.example:8080/a/b?" + output, url.AsString());
  std::set<std::string> items;
  std::stringstream split{std::string(output)};
  for (std::string item; std::getline(split, item, '&'); )
    items.insert(item);
  EXPECT_EQ((std::set<std::string>{ "a=x+y,3", "b=2", "flag=" }), items);

  EXPECT_EQ("/a/b", url.AsString(PURL::PathOnly));
  EXPECT_EQ("/a/b?" + output, url.AsString(PURL::URIOnly));
  EXPECT_EQ("http://user@host.example:8080", url.AsString(PURL::HostPortOnly));
}

TEST(URL, FragmentIsWrittenBeforeParametersAndQuery)
{
  PURL url("http://host/p;t=1#frag?x=1");
  // The query is taken first, then the parameters (which end up holding the "#").
  EXPECT_EQ("1", url.GetQueryVars().GetValueOr("x"));
  EXPECT_EQ("1#frag", url.GetParamVars().GetValueOr("t"));
  EXPECT_EQ("", url.GetFragment());

  PURL fragment("http://host/p#sec%20two?x=1");
  EXPECT_EQ("sec two", fragment.GetFragment());
  EXPECT_EQ("http://host/p#sec%20two?x=1", fragment.AsString());

  // A "#" after the "?" belongs to the last query value.
  PURL late("http://host/p?x=1#frag");
  EXPECT_EQ("1#frag", late.GetQueryVars().GetValueOr("x"));
  EXPECT_EQ("", late.GetFragment());
  EXPECT_EQ("http://host/p?x=1%23frag", late.AsString());

  PURL params("sip:bob@host;transport=udp;lr");
  EXPECT_EQ("udp", params.GetParamVars().GetValueOr("transport"));
  EXPECT_TRUE(params.GetParamVars().Contains("lr"));
  EXPECT_EQ(2, params.GetParamVars().GetSize());
}

TEST(URL, SettersRebuildTheText)
{
  PURL url("sip:bob@host");
  url.SetParamVar("transport", "udp");
  EXPECT_EQ("sip:bob@host;transport=udp", url.AsString());
  url.SetParamVar("Transport", "tcp");
  EXPECT_EQ(1, url.GetParamVars().GetSize());
  EXPECT_EQ("sip:bob@host;transport=tcp", url.AsString());
  url.SetParamVar("TRANSPORT", "");
  EXPECT_EQ(0, url.GetParamVars().GetSize());
  EXPECT_EQ("sip:bob@host", url.AsString());

  PURL page("http://host/old?stale=1");
  page.SetPathStr("/new/../dir/page%201");
  EXPECT_EQ("[dir][page 1]", PathText(page.GetPath()));
  PStringToString vars;
  vars.SetAt("product", "My Phone");
  page.SetQueryVars(vars);
  EXPECT_EQ("http://host/dir/page%201?product=My+Phone", page.AsString());

  PURL empty;
  EXPECT_EQ("http", empty.GetScheme());
  EXPECT_EQ("", empty.AsString());
  empty.Recalculate();
  EXPECT_EQ("", empty.AsString());
  EXPECT_TRUE(empty.IsRelative());
}

TEST(URL, CopiesNeverShareTheirVariables)
{
  PURL original("sip:bob@host;transport=udp");
  PURL copy(original);
  copy.SetParamVar("transport", "tcp");
  copy.SetParamVar("lr", "on");
  EXPECT_EQ("udp", original.GetParamVars().GetValueOr("transport"));
  EXPECT_EQ(1, original.GetParamVars().GetSize());
  EXPECT_EQ("sip:bob@host;transport=udp", original.AsString());

  PURL assigned;
  assigned = original;
  EXPECT_EQ(original.AsString(), assigned.AsString());
  EXPECT_EQ(original.GetPort(), assigned.GetPort());
  assigned.SetParamVar("transport", "");
  EXPECT_TRUE(original.GetParamVars().Contains("transport"));

  // Parsing again does not empty a dictionary that was handed in.
  PStringToString vars;
  vars.SetAt("a", "1");
  PURL query("http://host/");
  query.SetQueryVars(vars);
  query.Parse("http://other/?b=2");
  EXPECT_EQ(1, vars.GetSize());
  EXPECT_TRUE(vars.Contains("a"));
}

// The parts a URL text stands for, each as one comparable string.
std::string PartsOf(const PURL & url)
{
  std::ostringstream parts;
  parts << url.GetScheme() << '|' << url.GetUserName() << '|' << url.GetPassword() << '|' << url.GetHostName()
        << '|' << url.GetPort() << '|' << PathText(url.GetPath()) << '|' << url.GetFragment();
  for (const PStringToString * vars : { &url.GetParamVars(), &url.GetQueryVars() }) {
    std::set<std::string> sorted;
    vars->VisitValues([&](const PString & key, const PString & value) { sorted.insert(std::string(key + "=" + value)); });
    parts << '|';
    for (const std::string & var : sorted)
      parts << '[' << var << ']';
  }
  return parts.str();
}

TEST(URL, EscapedTextsRebuildOnceAndReadBackToTheSameParts)
{
  struct Case { const char * text; const char * rebuilt; const char * parts; };
  const Case cases[] = {
    // Escapes a part needs are kept, ones it does not need dropped; a host
    // is taken as it is written.
    { "sip:a%20b:p%3Aw@host;x=a%3Bb", "sip:a%20b:p%3Aw@host;x=a%3Bb", "sip|a b|p:w|host|5060|||[x=a;b]|" },
    { "sips:%61lice@h%6Fst:5071", "sips:alice@h%6Fst:5071", "sips|alice||h%6Fst|5071||||" },
    { "http://us%40er:pa%2Fss@host:8080/a%20b/c%3Fd", "http://us%40er:pa%2Fss@host:8080/a%20b/c%3Fd",
      "http|us@er|pa/ss|host|8080|[a b][c?d]|||" },
    { "http://host/p%20q#sec%20two?x=1+2&y=%26%3D", "http://host/p%20q#sec%20two?x=1+2&y=%26%3D",
      "http|||host|80|[p q]|sec two||[x=1 2][y=&=]" },
    { "http://host/%7E%41?k%3Dk=v%3Dv", "http://host/%7EA?k%3Dk=v%3Dv", "http|||host|80|[~A]|||[k=k=v=v]" },
    // A user name or password keeps the escapes of what would end the host
    // part where it is printed; elsewhere such characters print plain.
    { "sip:sips%3buser%40example.com@example.net", "sip:sips%3Buser%40example.com@example.net",
      "sip|sips;user@example.com||example.net|5060||||" },
    { "sip:a%3Fb:p%3Bw%3F@host", "sip:a?b:p%3Bw?@host", "sip|a?b|p;w?|host|5060||||" },
    { "http://a%3Fb%3Bc:p%3B%3F%23@host/", "http://a%3Fb%3Bc:p%3B%3F%23@host/", "http|a?b;c|p;?#|host|80|[]|||" },
    { "ftp://a%3Bb%3F@host/", "ftp://a;b?@host/", "ftp|a;b?||host|21|[]|||" },
    { "h323:a%3Bb@host", "h323:a%3Bb@host", "h323|a;b||host|1720||||" },
    { "sip:alice+1=2&x$y,z@host;transport=udp", "sip:alice+1=2&x$y,z@host;transport=udp",
      "sip|alice+1=2&x$y,z||host|5060|||[transport=udp]|" },
    // Without a query of its own, a "?" and what follows are the last
    // parameter's value, escaped as one.
    { "sip:bob@host;maddr=a%2Fb?subject=a%20b", "sip:bob@host;maddr=a%2Fb%3Fsubject%3Da+b",
      "sip|bob||host|5060|||[maddr=a/b?subject=a b]|" },
  };
  for (const Case & c : cases) {
    PURL url(c.text);
    EXPECT_EQ(c.rebuilt, url.AsString()) << c.text;
    EXPECT_EQ(c.parts, PartsOf(url)) << c.text;

    // The rebuilt text reads back to the same parts and rebuilds to itself,
    // parsed again over the same object or in a copy.
    PURL again(url.AsString());
    EXPECT_EQ(c.rebuilt, again.AsString()) << c.text;
    EXPECT_EQ(c.parts, PartsOf(again)) << c.text;
    PURL copy(url);
    EXPECT_EQ(c.rebuilt, copy.AsString()) << c.text;
    copy.Recalculate();
    EXPECT_EQ(c.rebuilt, copy.AsString()) << c.text;
    EXPECT_TRUE(url.Parse(url.AsString())) << c.text;
    EXPECT_EQ(c.parts, PartsOf(url)) << c.text;
  }
}

// What a URL prints reads back, under the same default scheme, as what was
// read; a text that has no such printed form is refused.
TEST(URL, APrintedURLReadsBackAsWhatWasRead)
{
  const char * const texts[] = {
    "http:p", "/sip:", "http:/sip:", "http:a:b", "p", "/p", "sip:b@;l", "sip:;l", "h323:a;type=gk",
    "file:///C:/dir/file.txt", "www.example.com/index.html", "http://h:429:496337", "http://host/a?b=1",
    "sip:alice@example.com:5070;transport=tcp", "foo:bar",
  };
  for (const char * defaultScheme : { static_cast<const char *>(nullptr), "http", "sip" }) {
    for (const char * text : texts) {
      PURL url;
      if (!url.Parse(text, defaultScheme))
        continue;
      const PString printed = url.AsString();
      PURL back;
      EXPECT_TRUE(back.Parse(printed, defaultScheme)) << text << " -> " << printed;
      EXPECT_EQ(PartsOf(url), PartsOf(back)) << text << " -> " << printed << " with " << (defaultScheme ? defaultScheme : "none");
      EXPECT_EQ(printed, back.AsString()) << text;
    }
  }
}

TEST(URL, ObjectOperationsUseTheURLText)
{
  PURL a("http://a.example/");
  PURL b("http://b.example/");
  EXPECT_EQ(LessThan, a.Compare(b));
  EXPECT_EQ(EqualTo, a.Compare(PURL("http://a.example/")));
  EXPECT_EQ(a.AsString().HashValue(), a.HashValue());

  PObject * clone = a.Clone();
  ASSERT_NE(nullptr, clone);
  EXPECT_EQ(EqualTo, a.Compare(*clone));
  EXPECT_STREQ("PURL", clone->GetClassName());
  EXPECT_STREQ("PObject", clone->GetClassName(1));
  delete clone;

  std::ostringstream out;
  out << a;
  EXPECT_EQ("http://a.example/", out.str());

  std::istringstream in("sip:bob@host\nnext line");
  PURL read;
  in >> read;
  EXPECT_EQ("sip", read.GetScheme());
  EXPECT_EQ("sip:bob@host", read.AsString());
}

// ---------------------------------------------------------------- schemes

struct SchemeRow
{
  const char * name;
  bool user, password, hostPort, userNoAt, localHost, query, params, fragment, path, relativeImpliesScheme;
  unsigned defaultPort;
};

const SchemeRow schemeTable[] = {
  { "http",     1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 80 },
  { "file",     0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0 },
  { "https",    0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 443 },
  { "gopher",   0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 70 },
  { "wais",     0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 210 },
  { "nntp",     0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 119 },
  { "prospero", 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1525 },
  { "rtsp",     0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 554 },
  { "rtspu",    0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 554 },
  { "ftp",      1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 21 },
  { "telnet",   1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 23 },
  { "mailto",   0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0 },
  { "news",     0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 },
  { "h323",     1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1720 },
  { "h323s",    1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1300 },
  { "sip",      1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 5060 },
  { "sips",     1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 5061 },
  { "tel",      0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 },
  { "fax",      0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 },
  { "callto",   0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 },
};

TEST(URLSchemes, EveryRowOfTheTableIsRegisteredExactly)
{
  for (const SchemeRow & row : schemeTable) {
    SCOPED_TRACE(row.name);
    const PURLLegacyScheme * scheme = dynamic_cast<const PURLLegacyScheme *>(PURLSchemeFactory::CreateInstance(row.name));
    ASSERT_NE(nullptr, scheme);
    EXPECT_EQ(row.name, scheme->GetName());
    EXPECT_STREQ("PURLScheme", scheme->GetClassName());
    EXPECT_EQ(row.user, scheme->hasUsername);
    EXPECT_EQ(row.password, scheme->hasPassword);
    EXPECT_EQ(row.hostPort, scheme->hasHostPort);
    EXPECT_EQ(row.userNoAt, scheme->userWhenNoAt);
    EXPECT_EQ(row.localHost, scheme->defaultToLocalHost);
    EXPECT_EQ(row.query, scheme->hasQuery);
    EXPECT_EQ(row.params, scheme->hasParameters);
    EXPECT_EQ(row.fragment, scheme->hasFragment);
    EXPECT_EQ(row.path, scheme->hasPath);
    EXPECT_EQ(row.relativeImpliesScheme, scheme->relativeImpliesScheme);
    EXPECT_EQ(row.defaultPort, scheme->defaultPort);
    EXPECT_TRUE(PURLSchemeFactory::IsSingleton(row.name));
  }
}

TEST(URLSchemes, KeyListHoldsTheTwentyNamesWithCalltoFirst)
{
  const PURLSchemeFactory::KeyList_T keys = PURLSchemeFactory::GetKeyList();
  ASSERT_EQ(20u, keys.size());
  EXPECT_EQ("callto", keys.front());
  for (const SchemeRow & row : schemeTable)
    EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), PString(row.name))) << row.name;
  EXPECT_EQ(nullptr, PURLSchemeFactory::CreateInstance("SIP"));
}

TEST(URLSchemes, EveryRequestAnswersTheSameSchemeObject)
{
  const PURLScheme * first = PURLSchemeFactory::CreateInstance("sip");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, PURLSchemeFactory::CreateInstance("sip"));
  EXPECT_NE(first, PURLSchemeFactory::CreateInstance("sips"));
  EXPECT_EQ("h323s", PURLSchemeFactory::CreateInstance("h323s")->GetName());
}

class ImpostorScheme : public PURLScheme
{
  public:
    PString GetName() const override { return "impostor"; }
    bool Parse(const PString &, PURL &) const override { return false; }
    PString AsString(PURL::UrlFormat, const PURL &) const override { return "impostor"; }
};

TEST(URLSchemes, SecondRegistrationOfANameIsIgnored)
{
  const PURLScheme * http = PURLSchemeFactory::CreateInstance("http");
  {
    PURLSchemeFactory::Worker<ImpostorScheme> impostor("http", true);
    EXPECT_EQ(http, PURLSchemeFactory::CreateInstance("http"));
    EXPECT_EQ("http://host/", PURL("http://host/").AsString());
  }
  // The ignored worker leaves the first one registered when it goes.
  EXPECT_EQ(http, PURLSchemeFactory::CreateInstance("http"));
}

} // namespace
