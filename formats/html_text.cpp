#include "formats/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <iconv.h>

#include <cstring>
#include <mutex>

namespace orvane {
namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool BreaksLine(const char* name) {
    static const char* const kBlocks[] = {"p",  "div", "br", "tr", "li", "pre", "table", "h1",
                                          "h2", "h3",  "h4", "h5", "h6", "ul",  "ol",    "body",
                                          "blockquote", "hr", "dd", "dt", "tbody", "thead"};
    for (const char* block : kBlocks) {
        if (std::strcmp(name, block) == 0)
            return true;
    }
    return false;
}

bool Hidden(const char* name) {
    return std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 ||
           std::strcmp(name, "head") == 0;
}

// Walks the siblings from node on and recurses into their children. inPre carries down whether a
// pre element has been passed. For "<p>a</p><p>b</p>" with onlyPre false the result is "a", a line
// break, "b", a line break: the test of the last character keeps neighbouring blocks from leaving
// empty lines between them.
void Collect(xmlNode* node, bool onlyPre, bool inPre, std::string* out) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if ((inPre || !onlyPre) && n->content)
                *out += reinterpret_cast<const char*>(n->content);
            continue;
        }
        if (n->type != XML_ELEMENT_NODE || !n->name)
            continue;
        const char* name = reinterpret_cast<const char*>(n->name);
        if (Hidden(name))
            continue;
        const bool pre = std::strcmp(name, "pre") == 0;
        const bool breaks = BreaksLine(name) && (inPre || pre || !onlyPre);
        if (breaks && !out->empty() && out->back() != '\n')
            *out += '\n';
        // A table cell is a column of its row: the cells of a row stay on one line.
        if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)
            *out += ' ';
        Collect(n->children, onlyPre, inPre || pre, out);
        if (breaks && !out->empty() && out->back() != '\n')
            *out += '\n';
    }
}

// The length of the UTF-8 sequence at i as RFC 3629 has it (no overlong form, no surrogate,
// nothing above U+10FFFF: what a strict reader, JSON's among them, refuses), or 0 when none
// starts there.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    const unsigned char second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high)
        return 0;
    for (size_t k = 2; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Valid UTF-8 kept, each byte that starts no sequence as U+FFFD: what the HTML parser gives
// back when a page's bytes are not of the encoding it declares (0x90 on a windows-1252 page).
std::string MendedUtf8(std::string_view s) {
    if (ValidUtf8(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size() + 16);
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// The label of the first charset the page declares ("windows-1252" from <meta charset=...> or
// a Content-Type's "; charset=..."), lower case; empty when it declares none.
std::string DeclaredCharset(std::string_view html) {
    static constexpr char kWord[] = "charset";
    for (size_t i = 0; i + 7 <= html.size(); ++i) {
        size_t k = 0;
        while (k < 7 && (html[i + k] | 0x20) == kWord[k])
            ++k;
        if (k != 7)
            continue;
        size_t j = i + 7;
        while (j < html.size() && html[j] == ' ')
            ++j;
        if (j >= html.size() || html[j] != '=')
            continue;
        ++j;
        while (j < html.size() && (html[j] == ' ' || html[j] == '"' || html[j] == '\''))
            ++j;
        std::string label;
        while (j < html.size() && label.size() < 40 &&
               (IsLetter(html[j]) || (html[j] >= '0' && html[j] <= '9') || html[j] == '-' ||
                html[j] == '_' || html[j] == ':' || html[j] == '.')) {
            label += char(html[j] | 0x20);
            ++j;
        }
        if (!label.empty())
            return label;
    }
    return {};
}

// The labels a browser reads as windows-1252 (the WHATWG encoding standard's list, in part):
// a page saying ISO-8859-1 or ASCII is windows-1252 in practice.
bool IsWindows1252Label(const std::string& label) {
    for (const char* name : {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                             "iso_8859-1", "iso-ir-100", "latin1", "l1", "us-ascii", "ascii",
                             "ansi_x3.4-1968", "cp819", "ibm819"}) {
        if (label == name)
            return true;
    }
    return false;
}

// Every byte above 0x7F read as windows-1252, each the code page leaves undefined as U+FFFD.
std::string Windows1252AsUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    iconv_t convert = iconv_open("UTF-8", "WINDOWS-1252");
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        char in[1] = {char(c)};
        char result[8];
        char* inPtr = in;
        char* outPtr = result;
        size_t inLeft = 1, outLeft = sizeof result;
        if (convert != iconv_t(-1) &&
            iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) {
            out.append(result, size_t(outPtr - result));
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD: 0x81, 0x8D, 0x8F, 0x90, 0x9D are not defined
        }
    }
    if (convert != iconv_t(-1))
        iconv_close(convert);
    return out;
}

}  // namespace

std::string TextAsUtf8(std::string_view bytes) {
    if (ValidUtf8(bytes))
        return std::string(bytes);
    return Windows1252AsUtf8(bytes);
}

bool LooksLikeHtml(std::string_view text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        // What follows '<' decides whether it can open a tag, so "a < b" and "<5" are passed over.
        const char next = text[i + 1];
        if (IsLetter(next) || (next == '/' && IsLetter(text[i + 2])) || next == '!') {
            // The tag closes before the line does.
            for (size_t k = i + 1; k < text.size() && text[k] != '\n' && text[k] != '<'; ++k) {
                if (text[k] == '>')
                    return true;
            }
        }
    }
    return false;
}

std::string HtmlText(std::string_view html, bool onlyPre) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // A page that declares its encoding is read as it says; one that does not is taken as
    // UTF-8 when it is, else as the Windows code page old pages and pastes were written in.
    // UTF-8 and windows-1252 are decoded here, a byte that is not of the encoding as U+FFFD,
    // because the parser stops converting at the first such byte and the rest of the page (the
    // message) would be lost; other declared encodings are left to the parser.
    const std::string label = DeclaredCharset(html);
    const bool windows1252 = IsWindows1252Label(label);
    const bool decodeHere = label.empty() || windows1252 || label == "utf-8" || label == "utf8";
    std::string utf8;
    const char* encoding = nullptr;
    int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                  HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED;
    if (decodeHere) {
        utf8 = label.empty() ? TextAsUtf8(html)
                             : windows1252 ? Windows1252AsUtf8(html) : MendedUtf8(html);
        html = utf8;
        encoding = "UTF-8";
        options |= HTML_PARSE_IGNORE_ENC;
    }
    htmlDocPtr doc =
        htmlReadMemory(html.data(), int(html.size()), nullptr, encoding, options);
    std::string text;
    if (!doc)
        return text;
    if (onlyPre)
        Collect(doc->children, true, false, &text);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        text.clear();
        Collect(doc->children, false, false, &text);
    }
    xmlFreeDoc(doc);
    // A no-break space is a blank to every reader here.
    text = MendedUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace orvane
