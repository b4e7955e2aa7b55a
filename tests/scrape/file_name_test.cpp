// Book names come from web pages: the file made from one must stay in its
// directory and be a name every file system takes.
#include "scrape/file_name.h"

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "text/files.h"

namespace vellumara {
namespace {

using test::Gbk;

TEST(SafeBookName, ReplacesWhatPathsAndWindowsRefuse) {
  struct Case {
    const char* name;
    Text in;
    Text out;
  } cases[] = {
      {"plain", Gbk("测试之书"), Gbk("测试之书")},
      {"climbing out", "../../etc/x", ".._.._etc_x"},
      {"absolute", "/abs", "_abs"},
      {"backslash", "a\\b", "a_b"},
      {"forbidden set", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"control characters", "a\tb\r\nc\x7f", "a_b__c_"},
      {"trailing dots and spaces", "name. . ", "name"},
      {"only spaces", "   ", ""},
      {"reserved", "CON", "CON_"},
      {"reserved any case", "lpt9", "lpt9_"},
      {"reserved before extension", "nul.tar", "nul_.tar"},
      {"not reserved", "CONSOLE", "CONSOLE"},
      {"COM0 is allowed", "COM0", "COM0"},
      // 0x5C and 0x7C as second bytes belong to the character
      // (誠 is D5 5C, 質 is D9 7C)
      {"second byte 0x5C", Gbk("誠"), Gbk("誠")},
      {"second byte 0x7C", Gbk("質"), Gbk("質")},
      {"second bytes 0x5C and 0x7C among others", Gbk("a誠/質b"), Gbk("a誠_質b")},
      {"lead byte then backslash", Text("\x81\x5c") + "x", Text("\x81\x5c") + "x"},
      {"invalid pair keeps its slash out", Text("\x81/etc"), "__etc"},
      {"cut final character", Text("ab\xb0"), "ab_"},
      // a four-byte character is one character, whatever its bytes
      {"four-byte character kept whole", Utf8ToText("云上𠀀记"), Utf8ToText("云上𠀀记")},
      {"four-byte character cut short", Text("a\x95\x32\x82"), "a_2_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SafeBookName(c.in), c.out);
  }
}

TEST(BookFileName, IsUtf8WithExtensionAndFitsTheFileSystem) {
  EXPECT_EQ(BookFileName(Gbk("测试之书")), std::optional<std::string>("测试之书.txt"));
  EXPECT_EQ(BookFileName(Gbk("名\\字")), std::optional<std::string>("名_字.txt"));
  EXPECT_EQ(BookFileName(Gbk("誠質")), std::optional<std::string>("誠質.txt"));

  // 600 bytes of double-byte characters: cut on a character boundary to the
  // file system's limit (bytes on Linux, UTF-16 units on Windows)
  Text longName;
  for (int i = 0; i < 300; ++i) longName += Gbk("书");
  std::optional<std::string> file = BookFileName(longName);
  ASSERT_TRUE(file);
  EXPECT_LE(FileNameLength(*file), kMaxFileNameLength);
  EXPECT_TRUE(file->ends_with(".txt"));
  EXPECT_EQ((file->size() - 4) % 3, 0u);                     // whole UTF-8 characters only
  EXPECT_GT(FileNameLength(*file), kMaxFileNameLength - 3);  // one more would not fit
}

TEST(BookFileName, KeepsEveryCharacterOfTheName) {
  EXPECT_EQ(BookFileName(Utf8ToText("云上𠀀记😀")), std::optional<std::string>("云上𠀀记😀.txt"));
  // shortened before a four-byte character, never inside it
  Text longName;
  for (int i = 0; i < 200; ++i) longName += Utf8ToText("𠀀");
  std::optional<std::string> file = BookFileName(longName);
  ASSERT_TRUE(file);
  EXPECT_LE(FileNameLength(*file), kMaxFileNameLength);
  EXPECT_EQ((file->size() - 4) % 4, 0u);  // whole UTF-8 characters only
  EXPECT_EQ(file->find('?'), std::string::npos);
}

TEST(BookFileName, RefusesWhatLeavesNoName) {
  for (const Text& name : {Text(), Text("   "), Text("."), Text(".."), Text("...")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(BookFileName(name), std::nullopt);
  }
}

}  // namespace
}  // namespace vellumara
