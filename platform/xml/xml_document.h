#pragma once
// XML documents (pugixml): read from text or a file, walked by element, changed and written back.
// A document type declaration is refused, so no entity can be declared; the five predefined
// entities and character references are read as text, any other reference stays as it was written.
// Elements are handles into their document and live as long as it does.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace Platform {

class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    XmlError(const std::string& what, std::size_t offset) : std::runtime_error(what), offset_(offset) {}
    // The byte of the text where reading failed, when the failure has one.
    std::optional<std::size_t> offset() const { return offset_; }

  private:
    std::optional<std::size_t> offset_;
};

class XmlElement {
  public:
    std::string name() const;
    std::string text() const;
    void SetText(std::string_view text);

    std::optional<std::string> Attribute(std::string_view name) const;
    // Where the element starts in the parsed text; none for an element made or changed since.
    std::optional<std::size_t> SourceOffset() const;
    void SetAttribute(std::string_view name, std::string_view value);
    // The attribute `localName` whose prefix this element or one above it binds to `namespaceUri`.
    std::optional<std::string> AttributeNs(std::string_view localName, std::string_view namespaceUri) const;
    // Sets it through a prefix bound to the namespace; throws XmlError when none is.
    void SetAttributeNs(std::string_view localName, std::string_view namespaceUri, std::string_view value);
    // The namespace an "xmlns:prefix" on this element or above binds, or "" when none does.
    std::string NamespaceOfPrefix(std::string_view prefix) const;

    // The first child element of that name.
    std::optional<XmlElement> FirstChild(std::string_view name) const;
    std::vector<XmlElement> Children() const;
    // Child steps separated by '/': "application/provider" is the first such grandchild.
    std::optional<XmlElement> SelectSingle(std::string_view path) const;
    XmlElement AppendChild(std::string_view name);

    friend bool operator==(XmlElement a, XmlElement b) { return a.node_ == b.node_; }

  private:
    friend class XmlDocument;
    explicit XmlElement(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_;
};

class XmlDocument {
  public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;

    // Throws XmlError with where and why the text is no well-formed document (a root element
    // included), or when it has a document type declaration.
    static XmlDocument Parse(std::string_view text);
    // Parse on the file's text; the error names the path.
    static XmlDocument Load(const std::filesystem::path& path);

    // The document element; none in an empty document.
    std::optional<XmlElement> root() const;
    // Starts an empty document's element; throws XmlError when it has one.
    XmlElement CreateRoot(std::string_view name);

    // Indented with four spaces, with an XML declaration.
    std::string ToString() const;
    // Replaces the file whole (write, then rename); throws XmlError naming the path.
    void Save(const std::filesystem::path& path) const;

  private:
    std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace Platform
