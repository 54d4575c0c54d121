// The settings-file form of a tag: for every designated index combination one key holds the
// value text ("1 2 3" for a LONG tag with three elements, "300 1/3" for rationals, the text of
// an ASCII tag), preceded by "<key>.Length" when the tag has other than one element. The typed
// classes' own stored accessors are used, bypassing a tag's overrides, so that the file holds
// exactly the stored elements.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagAsciiC.h"
#include "tags/SDKTagLongC.h"
#include "tags/SDKTagRatC.h"
#include "tags/SDKTagRefC.h"
#include "tags/values/TagNumberText.h"

namespace {

constexpr DWORD FirstReadSize = 64;
// A value that does not fit into this much is refused as a memory failure.
constexpr DWORD LargestReadSize = 16 * 1024 * 1024;
// The most elements a settings file may give a tag.
constexpr LONG LargestFileLength = 0xFFFF;

// A settings file holds one line per key: line breaks in a text must not start new keys.
std::string OneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

void WriteKey(SDKProfileWriteCallback writer, LPCSTR section, const std::string& key,
              const std::string& value, LPCSTR file) {
    const BOOL result = writer(section, key.c_str(), value.c_str(), file);
    if (result < 0) {
        throw static_cast<LONG>(result);
    }
}

// The key's text ("" when absent). The buffer grows while the reader fills it.
std::string ReadKey(SDKProfileReadCallback reader, LPCSTR section, const std::string& key,
                    LPCSTR file) {
    try {
        std::vector<char> buffer(FirstReadSize, '\0');
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const auto count =
                static_cast<LONG>(reader(section, key.c_str(), "", buffer.data(), size, file));
            if (count < 0) {
                throw count;
            }
            if (static_cast<DWORD>(count) < size - 1) {
                buffer.back() = '\0';
                return buffer.data();
            }
            if (size >= LargestReadSize) {
                throw PIX_ERR_NOMEM;
            }
            buffer.assign(static_cast<size_t>(size) * 2, '\0');
        }
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}

// The blank-separated pieces of a value text.
std::vector<std::string> PiecesOf(const std::string& text) {
    std::vector<std::string> pieces;
    size_t position = text.find_first_not_of(' ');
    while (position != std::string::npos) {
        const size_t end = text.find(' ', position);
        pieces.push_back(text.substr(position, end - position));
        position = text.find_first_not_of(' ', end);
    }
    return pieces;
}

template <class Value, class Parse>
std::vector<Value> ParsePieces(const std::string& text, Parse parse) {
    std::vector<Value> values;
    for (const std::string& piece : PiecesOf(text)) {
        Value value{};
        if (!parse(piece.c_str(), value)) {
            throw PIX_ERR_PARAM;
        }
        values.push_back(value);
    }
    return values;
}

// The element count a ".Length" key gives: 0 when absent or not positive.
LONG FileLength(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    LONG count = 0;
    if (!SDKParseLongText(text.c_str(), count) || count > LargestFileLength) {
        throw PIX_ERR_PARAM;
    }
    return std::max<LONG>(count, 0);
}

template <class Tag, class Value, class Store>
void StoreElements(Tag& tag, LONG newLength, const std::vector<Value>& values, Store store) {
    if (newLength > 0) {
        tag.Tag::SetLength(newLength);
    }
    const LONG count = std::min<LONG>(tag.Tag::GetLength(), static_cast<LONG>(values.size()));
    for (LONG element = 0; element < count; ++element) {
        store(element, values[static_cast<size_t>(element)]);
    }
}

}  // namespace

void SDKTagRefC::WriteProfile(SDKProfileWriteCallback writer, LPCSTR section, LPCSTR file) {
    if (writer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    ForEachDesignated([&] { WriteCurrentKeys(writer, section, file); });
}

void SDKTagRefC::ReadProfile(SDKProfileReadCallback reader, LPCSTR section, LPCSTR file) {
    if (reader == nullptr) {
        throw PIX_ERR_PARAM;
    }
    ForEachDesignated([&] { ReadCurrentKeys(reader, section, file); });
}

std::string SDKTagRefC::CurrentKey() const {
    std::string key = m_pTag->GetName();
    for (LONG position = 0; position < m_pTag->GetIndexTagCount(); ++position) {
        key += "(" + SDKLongText(m_pTag->GetIndexEntry(position).tag->GetLong(0)) + ")";
    }
    return key;
}

void SDKTagRefC::WriteCurrentKeys(SDKProfileWriteCallback writer, LPCSTR section,
                                  LPCSTR file) const {
    const std::string key = CurrentKey();
    std::string value;
    LONG count = 1;
    if (auto* text = dynamic_cast<SDKTagAsciiC*>(m_pTag)) {
        value = OneLine(text->SDKTagAsciiC::GetAscii());
    } else if (auto* rational = dynamic_cast<SDKTagRatC*>(m_pTag)) {
        count = rational->SDKTagC<SDKRatC>::GetLength();
        for (LONG element = 0; element < count; ++element) {
            value += (element > 0 ? " " : "") +
                     SDKRationalFileText(rational->SDKTagRatC::GetRational(element));
        }
    } else if (auto* number = dynamic_cast<SDKTagLongC*>(m_pTag)) {
        count = number->SDKTagC<SDKLongC>::GetLength();
        for (LONG element = 0; element < count; ++element) {
            value += (element > 0 ? " " : "") + SDKLongText(number->SDKTagLongC::GetLong(element));
        }
    } else {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "bad; %s has no stored values to save", key.c_str());
        return;
    }
    if (count != 1) {
        WriteKey(writer, section, key + ".Length", SDKLongText(count), file);
    }
    WriteKey(writer, section, key, value, file);
}

// A value that does not parse changes nothing and fails with PIX_ERR_PARAM; an empty value
// leaves the stored elements as they are.
void SDKTagRefC::ReadCurrentKeys(SDKProfileReadCallback reader, LPCSTR section, LPCSTR file) const {
    const std::string key = CurrentKey();
    if (auto* text = dynamic_cast<SDKTagAsciiC*>(m_pTag)) {
        const std::string value = ReadKey(reader, section, key, file);
        if (!value.empty()) {
            text->SDKTagAsciiC::SetAscii(value.c_str());
        }
        return;
    }
    auto* rational = dynamic_cast<SDKTagRatC*>(m_pTag);
    auto* number = dynamic_cast<SDKTagLongC*>(m_pTag);
    if (rational == nullptr && number == nullptr) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "bad; %s has no stored values to restore", key.c_str());
        return;
    }
    const LONG newLength = FileLength(ReadKey(reader, section, key + ".Length", file));
    const std::string value = ReadKey(reader, section, key, file);
    if (rational != nullptr) {
        const auto values = value.empty() ? std::vector<SDKRatC>()
                                          : ParsePieces<SDKRatC>(value, SDKParseRationalText);
        StoreElements(*rational, newLength, values, [&](LONG element, const SDKRatC& elementValue) {
            rational->SDKTagRatC::SetRational(element, elementValue);
        });
        return;
    }
    const auto values =
        value.empty() ? std::vector<LONG>() : ParsePieces<LONG>(value, SDKParseLongText);
    StoreElements(*number, newLength, values, [&](LONG element, LONG elementValue) {
        number->SDKTagLongC::SetLong(element, elementValue);
    });
}
