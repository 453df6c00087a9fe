/*
 * Turns an XML document into an element tree by pulling nodes from the XmlLite reader and feeding
 * them to an XmlTreeBuilder. parse wraps the bytes in a memory stream, sets the reader's limits
 * before giving it that input, then maps start tags, end tags and text to builder calls. A missing
 * system function, a malformed document or a refusal by the builder gives nullopt, so no partial
 * tree gets out.
 */
#include "platform/win32/XmlLiteParser.h"

#include "platform/win32/WideText.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>
#include <objidl.h>
#include <xmllite.h>

namespace platform::win32 {
namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
using CreateMemoryStream = IStream*(WINAPI*)(const BYTE*, UINT);

// IID_IXmlReader, as XmlLite documents it.
constexpr GUID kXmlReaderId = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

// A function of a system library, which stays loaded for the life of the process.
// Both are looked up at run time: the program imports no more than the libraries every
// Windows has loaded anyway.
template <typename Function>
Function systemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

CreateReader factory() {
    // Looked up on the first call and kept from then on. A failed lookup is kept as well, so it is
    // not tried again.
    static const CreateReader create = systemFunction<CreateReader>(L"xmllite.dll", "CreateXmlReader");
    return create;
}

CreateMemoryStream memoryStream() {
    static const CreateMemoryStream create = systemFunction<CreateMemoryStream>(L"shlwapi.dll", "SHCreateMemStream");
    return create;
}

// Releases a COM interface when it goes.
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_) p_->Release();
    }
    Interface* operator->() const { return p_; }
    Interface* get() const { return p_; }
    // The slot for a call that hands over a new reference. It must still be empty, since a pointer
    // already held would be overwritten without being released.
    Interface** out() { return &p_; }

private:
    Interface* p_ = nullptr;
};

std::string utf8(LPCWSTR text, UINT length) {
    return text ? toUtf8(std::wstring_view(text, length)) : std::string();
}

} // namespace

std::optional<XmlElement> XmlLiteParser::parse(std::string_view document, const XmlLimits& limits) {
    const CreateReader create = factory();
    const CreateMemoryStream stream = memoryStream();
    if (!create || !stream || document.empty() || document.size() > limits.maxBytes) return std::nullopt;
    ComRef<IStream> input;
    *input.out() = stream(reinterpret_cast<const BYTE*>(document.data()), static_cast<UINT>(document.size()));
    ComRef<IXmlReader> reader;
    if (!input.get() || FAILED(create(kXmlReaderId, reinterpret_cast<void**>(reader.out()), nullptr)) ||
        FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader->SetProperty(XmlReaderProperty_MaxElementDepth, static_cast<LONG_PTR>(limits.maxDepth + 1))) ||
        FAILED(reader->SetInput(input.get())))
        return std::nullopt;

    XmlTreeBuilder builder(limits);
    XmlNodeType type = XmlNodeType_None;
    HRESULT step = S_OK;
    while ((step = reader->Read(&type)) == S_OK) {
        bool fine = true;
        LPCWSTR text = nullptr;
        UINT length = 0;
        switch (type) {
        case XmlNodeType_Element: {
            LPCWSTR ns = nullptr;
            UINT nsLength = 0;
            if (FAILED(reader->GetNamespaceUri(&ns, &nsLength)) || FAILED(reader->GetLocalName(&text, &length)))
                return std::nullopt;
            fine = builder.start(utf8(ns, nsLength), utf8(text, length));
            // The reader reports no end node for a self-closing element, so it is closed here;
            // otherwise the nodes that follow would become its children.
            if (fine && reader->IsEmptyElement()) fine = builder.end();
            break;
        }
        case XmlNodeType_EndElement: fine = builder.end(); break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace:
            if (FAILED(reader->GetValue(&text, &length))) return std::nullopt;
            // Whitespace goes to the builder like other text, so what the builder gets is not
            // trimmed.
            fine = builder.text(utf8(text, length));
            break;
        // Stops at a document type even though the reader is already set to prohibit it.
        case XmlNodeType_DocumentType: fine = false; break;
        default: break;
        }
        if (!fine) return std::nullopt;
    }
    // Read gives S_FALSE at the end of the input. Leaving the loop with another code means a read
    // error or malformed markup, and the tree built so far is dropped.
    if (step != S_FALSE) return std::nullopt;
    return builder.finish();
}

} // namespace platform::win32
