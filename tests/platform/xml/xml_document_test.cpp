/*
 * Checks reading, changing and saving XML, and the exact error text when something is refused.
 * Documents come from a string or a file, and elements are reached from the root by name or path.
 * A missing element or attribute gives an empty result, whereas malformed text and file failures
 * raise an error. The error texts are compared whole, byte offsets included, so rewording a
 * message means changing these tests too.
 */
#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/error_of.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using BrasskeepTest::ErrorOf;
using Platform::XmlDocument;
using Platform::XmlError;

// Each entry here is a reading case: a repeated name, a comment between elements, a name with a
// dot and a dash, and both a named and a numeric character reference, where &#x41; is the letter
// A.
constexpr const char* kSounds = R"(<?xml version="1.0" encoding="utf-8"?>
<sound>
  <weapons_reload path="Sounds/Weapons/weapons_reload" volume="0.5"/>
  <!-- a comment between ids -->
  <ambient.yard-1 path="Sounds/Music/ambient.yard-1"/>
  <weapons_reload path="Sounds/Weapons/second"/>
  <cannon path="Sounds/Shots/cannon &amp; echo &#x41;"/>
</sound>)";

// The prefix is bound only on the root element, so elements further down have to find it through
// their ancestors.
constexpr const char* kManifest = R"(<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="org.example.keep">
  <application android:label="Keep">
    <meta-data android:name="sdk.ApplicationId" android:value="fb4242"/>
    <provider android:name="sdk.InitProvider" android:authorities="old"/>
  </application>
</manifest>)";

TEST(XmlDocument, ReadsATableOfIdsTheFirstOfANameWinning) {
    const XmlDocument sounds = XmlDocument::Parse(kSounds);
    const auto root = sounds.root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "sound");
    struct Case {
        std::string id;
        std::optional<std::string> path;
    };
    const std::vector<Case> cases = {
        {"weapons_reload", "Sounds/Weapons/weapons_reload"},
        {"ambient.yard-1", "Sounds/Music/ambient.yard-1"},
        {"cannon", "Sounds/Shots/cannon & echo A"},
        {"weapons_equip", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto element = root->SelectSingle(c.id);
        // A missing element and a missing attribute both come out as nullopt here, so the last
        // case needs no branch of its own.
        EXPECT_EQ(element ? element->Attribute("path") : std::nullopt, c.path) << c.id;
    }
    // Both weapons_reload elements are counted: the first one wins a lookup by name, but the
    // second stays in the document.
    EXPECT_EQ(root->Children().size(), 4u);  // the comment is no element
    EXPECT_EQ(root->FirstChild("cannon")->Attribute("volume"), std::nullopt);
}

TEST(XmlDocument, NamespacedAttributesAreReadChangedAndWrittenBack) {
    const BrasskeepTest::TempDir dir;
    const auto path = dir.Path() / "AndroidManifest.xml";
    dir.Put("AndroidManifest.xml", std::string_view(kManifest));
    const std::string android = "http://schemas.android.com/apk/res/android";

    XmlDocument manifest = XmlDocument::Load(path);
    // Elements are handles into the document, not separate copies: what is set through provider
    // below is what manifest.Save writes.
    Platform::XmlElement application = *manifest.root()->FirstChild("application");
    EXPECT_EQ(application.NamespaceOfPrefix("android"), android);
    // An unbound prefix gives an empty string and no error, unlike writing to an unbound namespace
    // further down.
    EXPECT_EQ(application.NamespaceOfPrefix("ios"), "");
    const auto meta = application.SelectSingle("meta-data");
    EXPECT_EQ(meta->AttributeNs("value", android), "fb4242");
    EXPECT_EQ(meta->AttributeNs("value", "urn:other"), std::nullopt);
    Platform::XmlElement provider = *application.FirstChild("provider");
    provider.SetAttributeNs("authorities", android, "sdk.provider4242");
    // The new element declares nothing itself; its attribute gets the android prefix from the
    // declaration on the root, as the lookup by qualified name after loading shows.
    provider.AppendChild("grant").SetAttributeNs("path", android, "/");
    EXPECT_EQ(ErrorOf([&] { provider.SetAttributeNs("x", "urn:unbound", "1"); }),
              "No prefix is bound to the namespace urn:unbound at <provider>");
    manifest.Save(path);

    const XmlDocument again = XmlDocument::Load(path);
    const auto saved = again.root()->SelectSingle("application/provider");
    EXPECT_EQ(saved->Attribute("android:authorities"), "sdk.provider4242");
    EXPECT_EQ(saved->FirstChild("grant")->Attribute("android:path"), "/");
    EXPECT_EQ(again.root()->Attribute("package"), "org.example.keep");
    // Loading what was saved and writing it again gives the same text, so repeated saves do not
    // make the file drift.
    EXPECT_EQ(again.ToString(), manifest.ToString());
}

TEST(XmlDocument, BadFormsAreRefusedWithWhereAndWhy) {
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // The offsets count bytes from 0. In the bad attribute case, <sound> takes 7 bytes and <a
    // path= takes 8, so the unquoted x is at byte 15. An element left open is reported at the last
    // byte of the text.
    const std::vector<Case> cases = {
        {"empty", "", "Not well-formed XML at byte 0: No document element found"},
        {"no element", "<?xml version=\"1.0\"?>",
         "Not well-formed XML at byte 21: No document element found"},
        {"unclosed", "<sound><a path=\"x\"/>", "Not well-formed XML at byte 19: Start-end tags mismatch"},
        {"mismatched", "<sound></sounds>", "Not well-formed XML at byte 9: Start-end tags mismatch"},
        {"bad attribute", "<sound><a path=x/></sound>",
         "Not well-formed XML at byte 15: Error parsing element attribute"},
        {"a document type",
         "<!DOCTYPE sound [<!ENTITY boom \"Sounds/boom\">]><sound><a path=\"&boom;\"/></sound>",
         "XML with a document type declaration is refused: no DTD, no entities"},
        {"an external DTD", "<!DOCTYPE sound SYSTEM \"file:///etc/passwd\"><sound/>",
         "XML with a document type declaration is refused: no DTD, no entities"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { XmlDocument::Parse(c.text); }), c.error) << c.name;
    }
    // An undeclared entity is no entity at all: it stays as written.
    EXPECT_EQ(
        XmlDocument::Parse("<sound><a path=\"&boom;\"/></sound>").root()->FirstChild("a")->Attribute("path"),
        "&boom;");
}

TEST(XmlDocument, FilesThatCannotBeReadOrWrittenNameTheirPath) {
    const BrasskeepTest::TempDir dir;
    dir.Put("broken.xml", std::string_view("<sound>"));
    EXPECT_EQ(ErrorOf([&] { XmlDocument::Load(dir.Path() / "absent.xml"); }),
              "Could not read the XML file " + (dir.Path() / "absent.xml").string());
    // A parse error from a file keeps the parser's message and puts the path in front, so the text
    // after the colon matches the errors for strings.
    EXPECT_EQ(
        ErrorOf([&] { XmlDocument::Load(dir.Path() / "broken.xml"); }),
        (dir.Path() / "broken.xml").string() + ": Not well-formed XML at byte 6: Start-end tags mismatch");
    XmlDocument document;
    document.CreateRoot("sound");
    // A document has one root, so a second CreateRoot fails and names the element already there.
    EXPECT_EQ(ErrorOf([&] { document.CreateRoot("again"); }), "The document already has its element <sound>");
    // Save does not create missing directories; the reason given by the system ends the message.
    const auto missing = dir.Path() / "no" / "such.xml";
    EXPECT_EQ(ErrorOf([&] { document.Save(missing); }),
              "Could not write the XML file " + missing.string() + ": No such file or directory");
}

}  // namespace
