/*
 * Checks the HTML writer three ways. First, a page with a Japanese title, an image, a link and
 * text full of markup is read back by Python's HTML parser, so the decoded title, URLs and link
 * text must equal the inputs. Second, an exact-text test pins the uppercase tags and the
 * one-element-per-line layout. Third, the escape and URL helpers are called directly. Each page is
 * written header first and footer last.
 */
#include "core/HtmlWriter.h"

#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads a page with Python's HTML parser and prints what a browser would take from it, one
// item per line: the charset, the title, image sources and links (URLs decoded as UTF-8).
constexpr const char* kParser = R"PY(
import sys, html.parser, urllib.parse
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True); self.where = None; self.out = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'meta': self.out.append('charset ' + a.get('content', ''))
        if tag == 'img': self.out.append('img ' + urllib.parse.unquote(a['src'], errors='strict'))
        if tag == 'a': self.out.append('href ' + urllib.parse.unquote(a['href'], errors='strict'))
        if tag in ('title', 'a'): self.where = tag; self.out.append(tag + ' ')
        if tag in ('br', 'hr'): self.out.append(tag)
    def handle_endtag(self, tag): self.where = None
    def handle_data(self, data):
        if self.where: self.out[-1] += data
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()
print('\n'.join(p.out))
)PY";

TEST(HtmlWriter, PageReadsBackThroughARealParser)
{
    ScratchFolder scratch;
    const std::string page = scratch / "ANO.htm";
    {
        // Binary mode keeps the UTF-8 bytes as they are, and the inner scope closes the stream so
        // the file is complete before the parser opens it.
        std::ofstream out(page, std::ios::binary);
        WriteHtmlHeader(out, "旅行 <1> & \"友達\"");
        WriteHtmlImage(out, "写真 A", "画像 #1&2.jpg");
        WriteHtmlBreak(out);
        WriteHtmlLink(out, "ANO", "音声_001?.wav", "<b>声</b> & 音");
        WriteHtmlRule(out);
        WriteHtmlFooter(out);
    }
    // The parser converts character references and the oracle percent-decodes the URLs, so each
    // line must match the raw input. The `#`, `&` and `?` in file names only survive if the writer
    // encoded them.
    EXPECT_EQ(PythonOracleOutput(kParser, {page}),
              "charset text/html; charset=UTF-8\n"
              "title 旅行 <1> & \"友達\"\n"
              "img 写真 A/画像 #1&2.jpg\n"
              "br\n"
              "href ANO/音声_001?.wav\n"
              "a <b>声</b> & 音\n"
              "hr\n");
}

TEST(HtmlWriter, LinesAsWritten)
{
    std::ostringstream out;
    // An empty title still produces an empty TITLE element.
    WriteHtmlHeader(out, "");
    WriteHtmlImage(out, "img", "a_001.jpg");
    WriteHtmlLink(out, "snd", "a_001_002.wav", "x");
    WriteHtmlFooter(out);
    EXPECT_EQ(out.str(),
              "<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
              "<TITLE></TITLE>\n</HEAD>\n<BODY>\n"
              "<IMG SRC=\"img/a_001.jpg\">\n"
              "<A HREF=\"snd/a_001_002.wav\">x</A>\n"
              "</BODY>\n</HTML>\n");
}

TEST(HtmlWriter, EscapingAndEncoding)
{
    // The apostrophe is left as it is; only the four other characters are escaped.
    EXPECT_EQ(EscapeHtmlText("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
    EXPECT_EQ(MakeHtmlFileUrl("f", "a b:c%.JPG"), "f/a%20b%3Ac%25.JPG");
    // With an empty folder the leading slash stays, and each UTF-8 byte of the character is
    // percent-encoded.
    EXPECT_EQ(MakeHtmlFileUrl("", "写"), "/%E5%86%99");
}

} // namespace
