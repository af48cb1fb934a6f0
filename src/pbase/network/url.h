// URLs: one URL held both as its text and as its parts. Parsing and printing
// are driven by the scheme objects of the URL scheme factory (urlschemes.h).
#pragma once

#include "pbase/core/collections/strdict.h"
#include "pbase/core/string/strlists.h"

class PURLLegacyScheme;
class PURLScheme;

class PURL : public PObject
{
  PCLASSINFO(PURL, PObject)

  public:
    // Which characters an escaping leaves alone.
    enum TranslationType
    {
      LoginTranslation = 0,  // user name, password, host and the callto text
      PathTranslation = 1,   // path segments, path text, fragment
      QueryTranslation = 2   // parameter and query keys and values
    };

    // Which part of the URL AsString gives.
    enum UrlFormat
    {
      FullURL = 0,       // the URL text as held
      PathOnly = 1,      // the path alone
      URIOnly = 2,       // the path, fragment, parameters and query
      HostPortOnly = 3   // scheme, user, host and port
    };

    // Scheme "http", everything else empty.
    PURL();

    // An empty scheme, then Parse(text, defaultScheme); its result is not kept.
    PURL(const PString & text, const char * defaultScheme = nullptr);

    // Copies every part; the copies never share their parameter and query
    // dictionaries.
    PURL(const PURL & other);
    PURL & operator=(const PURL & other);

    // Object operations: all of them work on the URL text.
    Comparison Compare(const PObject & obj) const override;
    void PrintOn(std::ostream & strm) const override;

    // Reads one line and parses it without a default scheme.
    void ReadFrom(std::istream & strm) override;

    PObject * Clone() const override;
    PINDEX HashValue() const override;

    // Empties every part and parses the text. A scheme name before ":" that
    // is not registered gives the first registered scheme unless a default
    // scheme is given; without any scheme name the default scheme (or
    // "http") parses the whole text. True when the scheme's parser accepted
    // the text and the URL text is not empty; a text it refuses leaves the
    // URL empty, text included.
    virtual bool Parse(const char * text, const char * defaultScheme = nullptr);

    PString AsString(UrlFormat format = FullURL) const;

    const PCaselessString & GetScheme() const { return scheme; }
    const PString & GetUserName() const { return username; }
    const PString & GetPassword() const { return password; }
    const PCaselessString & GetHostName() const { return hostname; }
    WORD GetPort() const { return port; }
    bool GetPortSupplied() const { return portSupplied; }
    bool IsRelative() const { return relativePath; }
    const PString & GetPathStr() const { return pathStr; }
    const PStringArray & GetPath() const { return path; }
    const PStringToString & GetParamVars() const { return paramVars; }
    const PString & GetFragment() const { return fragment; }
    const PStringToString & GetQueryVars() const { return queryVars; }

    // Sets the path text, splits it into segments (a leading "/" gives no
    // segment; "name/.." pairs are dropped) and rebuilds the URL text.
    void SetPathStr(const PString & pathText);

    // An empty value removes the parameter. Rebuilds the URL text.
    void SetParamVar(const PString & key, const PString & value);

    // The query variables become the dictionary. Rebuilds the URL text.
    void SetQueryVars(const PStringToString & vars);

    // Rebuilds the URL text from the parts; the URL is relative exactly when
    // it has no host name.
    void Recalculate();

    // The table-driven parser and printer of the scheme objects. The parser
    // refuses a port past 65535, a host part with more than one "@" or with
    // a character that no URL carries as it is, and a "//" with nothing
    // after it. The printer escapes a user name or password so that it
    // reads back whole.
    bool LegacyParse(const PString & text, const PURLLegacyScheme & schemeInfo);
    PString LegacyAsString(UrlFormat format, const PURLLegacyScheme & schemeInfo) const;

    // "%XX" escaping of every character outside the kind's safe set; the
    // query kind writes a space as "+".
    static PString TranslateString(const PString & text, TranslationType type);

    // Undoes TranslateString; an incomplete escape stays as it is.
    static PString UntranslateString(const PString & text, TranslationType type);

    // Adds the separator-delimited key/value items of the text to the
    // dictionary (caseless keys, query unescaping); a repeated key gets its
    // values joined by ",".
    static void SplitVars(const PString & text, PStringToString & vars, char sep, char assign);

    // The query variables as "key=value" items joined by "&".
    PString OutputVars() const;

  protected:
    PString urlString;          // the whole URL
    PCaselessString scheme;
    PString username;
    PString password;
    PCaselessString hostname;   // an IPv6 literal without its brackets
    WORD port;                  // 0 when none is known
    bool portSupplied;          // the parsed text named the port
    bool relativePath;          // no host part
    bool schemeNamed;           // the parsed text began with the scheme's name
    PString pathStr;
    PStringArray path;
    PStringToString paramVars;  // the ";" variables
    PString fragment;
    PStringToString queryVars;  // the "?" variables
    // The URL text is what Recalculate makes of the parts: set by it,
    // cleared by Parse, for readers that would otherwise rebuild the text
    // again after parsing.
    bool textRebuilt;

  private:
    // Every part but the URL text made empty.
    void ClearParts();

    // The parts of LegacyParse, on the text between two pointers; false
    // when the text is refused. The host part's parsers move its start past
    // what they took.
    bool ParseCallto(PString text);
    bool ParseHostPart(const char *& text, const char * end, const PURLLegacyScheme & schemeInfo);
    void ParseUserPassword(const char *& hostBegin, const char * hostEnd, const PURLLegacyScheme & schemeInfo);
    bool SplitHostAndPort(const char * begin, const char * end);
    static void SplitVars(const char * text, const char * end, PStringToString & vars, char sep, char assign);

    // The path text and its segments, the URL text left as it is.
    void SplitPath(const PString & pathText);

    // The scheme object of the scheme name, "http"'s for an unknown name.
    const PURLScheme * FindSchemeObject() const;

    void CopyFrom(const PURL & other);
    // The variables of the source in a dictionary of their own, and no
    // variables; an empty dictionary that is ours alone is kept rather than
    // made again.
    static void CopyVars(PStringToString & vars, const PStringToString & source);
    static void ClearVars(PStringToString & vars);
};
