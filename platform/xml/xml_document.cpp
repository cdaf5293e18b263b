/*
 * Wraps pugixml so that callers deal in strings, optionals and XmlError instead of the library's
 * own types. An element holds a raw node pointer that is turned back into a pugi handle for each
 * operation, so edits go straight into the tree the document owns. Text enters through Parse,
 * which Load also uses, and leaves through ToString, which Save also uses. Namespaces are resolved
 * by walking up from the element, since pugixml treats a qualified name as one plain string.
 */
#include "platform/xml/xml_document.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <span>
#include <sstream>
#include <system_error>

#include "platform/core/atomic_file.h"

namespace Platform {

namespace {

pugi::xml_node Node(pugi::xml_node_struct* n) {
    return pugi::xml_node(n);
}

// pugixml wants null-terminated strings, which a string_view does not promise; the temporary lives
// until the end of the calling expression.
std::string Str(std::string_view s) {
    return std::string(s);
}

// The prefix of a qualified name ("android:name" -> "android"), and its local part.
std::pair<std::string_view, std::string_view> Split(std::string_view qualified) {
    // "xmlns:android" gives ("xmlns", "android"), while a plain "xmlns" gives an empty prefix.
    // Both parts are views into the argument and must not outlive it.
    const std::size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) {
        return {{}, qualified};
    }
    return {qualified.substr(0, colon), qualified.substr(colon + 1)};
}

}  // namespace

std::string XmlElement::name() const {
    return Node(node_).name();
}

std::string XmlElement::text() const {
    // Takes the first text or CDATA child only: "<a>x<b/>y</a>" gives "x", and an element without
    // text gives "".
    return Node(node_).text().get();
}

void XmlElement::SetText(std::string_view text) {
    Node(node_).text().set(Str(text).c_str());
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
    const pugi::xml_attribute a = Node(node_).attribute(Str(name).c_str());
    // An attribute that is present but empty yields "", which differs from none.
    return a ? std::optional<std::string>(a.value()) : std::nullopt;
}

std::optional<std::size_t> XmlElement::SourceOffset() const {
    // pugixml reports a negative offset when it cannot tell the position.
    const std::ptrdiff_t offset = Node(node_).offset_debug();
    return offset >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(offset)) : std::nullopt;
}

void XmlElement::SetAttribute(std::string_view name, std::string_view value) {
    pugi::xml_node n = Node(node_);
    const std::string key = Str(name);
    pugi::xml_attribute a = n.attribute(key.c_str());
    // Looked up first because appending blindly would leave two attributes of the same name.
    if (!a) {
        a = n.append_attribute(key.c_str());
    }
    a.set_value(Str(value).c_str());
}

std::string XmlElement::NamespaceOfPrefix(std::string_view prefix) const {
    const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + Str(prefix);
    // The nearest declaration wins, so an inner element can rebind a prefix. The walk ends when
    // the document node has no parent.
    for (pugi::xml_node n = Node(node_); n; n = n.parent()) {
        if (const pugi::xml_attribute a = n.attribute(declaration.c_str())) {
            return a.value();
        }
    }
    return {};
}

std::optional<std::string> XmlElement::AttributeNs(std::string_view localName,
                                                   std::string_view namespaceUri) const {
    for (const pugi::xml_attribute a : Node(node_).attributes()) {
        const auto [prefix, local] = Split(a.name());
        // An attribute without a prefix belongs to no namespace, even under a default xmlns, so it
        // never matches. The xmlns declarations themselves are skipped too.
        if (!prefix.empty() && prefix != "xmlns" && local == localName &&
            NamespaceOfPrefix(prefix) == namespaceUri) {
            return std::string(a.value());
        }
    }
    return std::nullopt;
}

void XmlElement::SetAttributeNs(std::string_view localName, std::string_view namespaceUri,
                                std::string_view value) {
    // The prefix of an attribute already there, else the first one in scope bound to the namespace.
    for (const pugi::xml_attribute a : Node(node_).attributes()) {
        const auto [prefix, local] = Split(a.name());
        if (!prefix.empty() && prefix != "xmlns" && local == localName &&
            NamespaceOfPrefix(prefix) == namespaceUri) {
            // The loop variable is const, so a copy is made; it is a handle to the same attribute
            // and the write reaches the tree.
            pugi::xml_attribute(a).set_value(Str(value).c_str());
            return;
        }
    }
    for (pugi::xml_node n = Node(node_); n; n = n.parent()) {
        for (const pugi::xml_attribute a : n.attributes()) {
            const auto [prefix, local] = Split(a.name());
            // The second test guards against shadowing. If an outer element binds "a" to the
            // wanted namespace but a nearer one rebinds "a" to another, writing "a:name" here
            // would land in the wrong namespace. A default declaration has an empty prefix and is
            // passed over.
            if (prefix == "xmlns" && a.value() == namespaceUri && NamespaceOfPrefix(local) == namespaceUri) {
                SetAttribute(Str(local) + ":" + Str(localName), value);
                return;
            }
        }
    }
    throw XmlError("No prefix is bound to the namespace " + Str(namespaceUri) + " at <" + name() + ">");
}

std::optional<XmlElement> XmlElement::FirstChild(std::string_view name) const {
    const pugi::xml_node child = Node(node_).child(Str(name).c_str());
    return child ? std::optional<XmlElement>(XmlElement(child.internal_object())) : std::nullopt;
}

std::vector<XmlElement> XmlElement::Children() const {
    std::vector<XmlElement> children;
    for (const pugi::xml_node child : Node(node_).children()) {
        // Text and other non-element nodes are left out.
        if (child.type() == pugi::node_element) {
            children.push_back(XmlElement(child.internal_object()));
        }
    }
    return children;
}

std::optional<XmlElement> XmlElement::SelectSingle(std::string_view path) const {
    std::optional<XmlElement> at = *this;
    // An empty path selects the element itself, and a missing step ends the loop with none.
    while (at && !path.empty()) {
        const std::size_t slash = path.find('/');
        // Each step commits to the first match and does not go back: if the first "application"
        // has no "provider", a second one is not tried. For "application/provider" the slash is at
        // 11, so the steps are "application", then "provider".
        at = at->FirstChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at;
}

XmlElement XmlElement::AppendChild(std::string_view name) {
    return XmlElement(Node(node_).append_child(Str(name).c_str()).internal_object());
}

XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}
// Defined here because the unique_ptr needs the complete pugi type to delete it, and the header
// only declares it. A move hands over the pointer, so elements stay valid under the new owner; a
// moved-from document has no tree and may only be destroyed or assigned to.
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::Parse(std::string_view text) {
    XmlDocument document;
    // The declaration is parsed only to be refused.
    const pugi::xml_parse_result result = document.document_->load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result) {
        throw XmlError(
            "Not well-formed XML at byte " + std::to_string(result.offset) + ": " + result.description(),
            static_cast<std::size_t>(result.offset));
    }
    for (const pugi::xml_node n : document.document_->children()) {
        if (n.type() == pugi::node_doctype) {
            // An unknown offset is negative and would become a huge number as size_t, hence the
            // clamp to 0.
            throw XmlError("XML with a document type declaration is refused: no DTD, no entities",
                           static_cast<std::size_t>(std::max<std::ptrdiff_t>(n.offset_debug(), 0)));
        }
    }
    return document;
}

XmlDocument XmlDocument::Load(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are, so error offsets count the file's real bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw XmlError("Could not read the XML file " + path.string());
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A read that breaks off midway would otherwise be parsed as if it were the whole file.
    if (in.bad()) {
        throw XmlError("Could not read the XML file " + path.string());
    }
    try {
        return Parse(text);
    } catch (const XmlError& e) {
        throw XmlError(path.string() + ": " + e.what());
    }
}

std::optional<XmlElement> XmlDocument::root() const {
    const pugi::xml_node element = document_->document_element();
    return element ? std::optional<XmlElement>(XmlElement(element.internal_object())) : std::nullopt;
}

XmlElement XmlDocument::CreateRoot(std::string_view name) {
    // pugixml itself would accept a second top-level element, which is not well-formed XML.
    if (root()) {
        throw XmlError("The document already has its element <" + root()->name() + ">");
    }
    return XmlElement(document_->append_child(Str(name).c_str()).internal_object());
}

std::string XmlDocument::ToString() const {
    std::ostringstream out;
    document_->save(out, "    ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void XmlDocument::Save(const std::filesystem::path& path) const {
    const std::string text = ToString();
    try {
        // The span only views the text, so the string must stay alive through the write. A
        // system_error is turned into XmlError below, so callers can handle it like the other
        // failures here.
        WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::system_error& e) {
        throw XmlError("Could not write the XML file " + path.string() + ": " + e.code().message());
    }
}

}  // namespace Platform
