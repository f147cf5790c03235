// The debug log's mask: every span of a text that spells a password, as given or as markup writes it, with any
// mix of escapes undone, is masked whole; the text around it stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/DebugLogMask.h"

namespace gantry {
namespace {

struct MaskRow {
  const char* name;
  std::string password;
  std::string text;
  std::string masked;  // the text as the mask leaves it
  int codePage = kCodePageUtf8;
};

TEST(DebugLogMaskTest, EverySpellingOfAPasswordIsMaskedWhole) {
  const std::vector<MaskRow> rows = {
      {"as given", "Zq7&x", "a Zq7&x b", "a *** b"},
      {"as markup writes it", "Zq7&x", "a Zq7&amp;x b", "a *** b"},
      {"form-encoded, blank as +", "pa ss+w0rd", "p=pa+ss%2Bw0rd&", "p=***&"},
      {"blank as %20", "pa ss+w0rd", "p=pa%20ss%2Bw0rd&", "p=***&"},
      {"RFC 3986: * escaped, ~ kept", "a*b~c d", "x a%2Ab~c%20d y", "x !!! y"},
      {"every byte %XX", "Zq7&x", "%5A%71%37%26%78", "***"},
      {"every byte %xx in small letters", "Zq7&x", "%5a%71%37%26%78.", "***."},
      {"escapes mixed in one span", "Zq7&x", "<Z%71&#55;&amp;x>", "<***>"},
      {"decimal references", "Zq7&x", "&#90;&#113;&#55;&#38;&#120;", "***"},
      {"hex references, either case", "Zq7&x", "&#x5A;&#X71;&#x37;&#x26;&#x78;", "***"},
      {"references with leading zeros", "Zq7&x", "&#090;&#x0071;&#55;&#38;&#120;", "***"},
      {"markup's spelling, every byte %XX", "Zq7&x", "%5A%71%37%26%61%6D%70%3B%78", "***"},
      {"markup's spelling as decimal references", "Zq7&x", "&#90;&#113;&#55;&#38;&#97;&#109;&#112;&#59;&#120;",
       "***"},
      {"a reference %-encoded", "Zq7&x", "Zq7%26%2338%3Bx", "***"},
      {"a reference as an error page escapes it once more", "Zq7&x", "Zq7&amp;amp;x", "***"},
      {"the form body as decimal references", "a&b", "&#97;&#37;&#50;&#54;&#98;", "***"},
      {"the form body %-encoded once more", "a&b", "a%2526b", "***"},
      {"the form body's blank as a reference", "pa ss", "&#112;&#97;&#43;&#115;&#115;", "***"},
      {"'<' every way", "x<y", "x&lt;y x%26lt%3By x&#60;y x%3Cy x<y", "*** *** *** *** ***"},
      {"'+' as %2B, as it is and as a reference", "a+b", "a%2Bb a+b a&#43;b", "*** *** ***"},
      {"'%' as %25, as it is and as a reference", "50%off", "50%25off 50%off 50&#37;off", "*** *** ***"},
      {"non-ASCII UTF-8 as bytes", "s\xC3\xBC", "s%C3%BC s%c3%bc", "*** ***"},
      {"non-ASCII UTF-8 as one reference", "s\xC3\xBC", "s&#252; s&#xFC; s%26%23252%3B", "*** *** ***"},
      {"non-ASCII UTF-8, a reference per byte", "s\xC3\xBC", "s&#195;&#188;", "***"},
      {"non-ASCII in code page 1252", "s\xFC", "s&#252; s%FC s&#xfc;", "*** *** ***", kCodePage1252},
      {"unrelated text around the match is kept", "Zq7&x",
       "before %5A%71%37%26%78 after: %41%42 &#65; &amp; a+b %zz &#; &bogus;",
       "before *** after: %41%42 &#65; &amp; a+b %zz &#; &bogus;"},
      {"no tail of an escape is left", "p&", "p&amp;amp;! %70%26%61", "***! ***%61"},
      {"a span ends where the password does", "ab", "%61%62%63", "***%63"},
      {"the form body's spelling as it is, also after an escape that ends in its first letter", "b&x", "%3b%26x",
       "%3***"},
      // Spellings of other texts stay.
      {"'+' is no blank in a password", "a+b", "a b", "a b"},
      {"a decoded escape is no '%'", "50%off", "50%6Fff 50off", "50%6Fff 50off"},
      {"a part of the password", "Zq7&x", "%5A%71%37%26 Zq7&amp x", "%5A%71%37%26 Zq7&amp x"},
      {"a reference of more than eight digits", "A", "&#000000065;", "&#000000065;"},
  };
  for (const MaskRow& row : rows) {
    SCOPED_TRACE(row.name);
    DebugLogMask mask(row.codePage);
    mask.AddSecret(row.password);
    EXPECT_EQ(mask.Mask(row.text, false), row.masked);
  }
}

// A password that also stands in a PASSWORD attribute: its value is masked by the markup's structure, its echo in
// any spelling by the matcher; the user ID stays.
TEST(DebugLogMaskTest, DocumentPasswordsAreMaskedInEverySpelling) {
  DebugLogMask mask(kCodePageUtf8);
  mask.AddDocumentPasswords("<RateV4Request USERID=\"u&amp;1\" PASSWORD=\"s&#252;&amp;&lt;\"/>");
  EXPECT_EQ(mask.Mask("<R USERID=\"u&amp;1\" PASSWORD=\"s&#252;&amp;&lt;\"/>", true),
            "<R USERID=\"u&amp;1\" PASSWORD=\"***\"/>");
  EXPECT_EQ(mask.Mask("u%26amp%3B1 s%26%23252%3B%26amp%3B%26lt%3B s%C3%BC%26%3C &#115;&#252;&#38;&#60;", false),
            "u%26amp%3B1 *** *** ***");
}

// When the passwords hold '*' and every other character the mask could be, the mask is '*' and the passes repeat
// until no password is left beside it.
TEST(DebugLogMaskTest, AMaskThatPasswordsHoldStillHidesThem) {
  DebugLogMask mask(kCodePageUtf8);
  std::string all;
  for (int c = 33; c < 127; ++c) all += static_cast<char>(c);
  mask.AddSecret(all);
  mask.AddSecret("x*y");
  mask.AddSecret("x***y");
  mask.AddSecret("Q");
  EXPECT_EQ(mask.MaskText(), "***");
  EXPECT_EQ(mask.Mask("a x*y b x**y c", false), "a *** b x**y c");
  EXPECT_EQ(mask.Mask("x%2Ay", false), "***");
  // The first pass leaves "x***y", the second masks it.
  EXPECT_EQ(mask.Mask("a xQy b", false), "a *** b");
}

}  // namespace
}  // namespace gantry
