// Registry keys in memory.
#include "registry/RegistryKey.h"

#include <algorithm>
#include <iterator>

#include "text/AnsiCodePage.h"

namespace tovex::platform {

// Holds one key's values in a vector and its subkeys in a map, each key owning its subkeys and so
// the whole tree below it. The map is keyed by the capital form of the name, which makes lookups
// ignore case and sets the enumeration order, while the key itself keeps the spelling it was made
// with. Values are searched in turn through ValueIndex, which the find, set and remove methods
// share. FindKey walks a path of names down from a root, one FindChild at a time.
RegistryKey::RegistryKey(std::string name, std::uint64_t serial)
    : name_(std::move(name)), serial_(serial) {}

RegistryKey* RegistryKey::FindChild(std::string_view name) {
    auto it = children_.find(AnsiCodePage::CapitalForm(name));
    return it == children_.end() ? nullptr : it->second.get();
}

const RegistryKey* RegistryKey::FindChild(std::string_view name) const {
    auto it = children_.find(AnsiCodePage::CapitalForm(name));
    return it == children_.end() ? nullptr : it->second.get();
}

RegistryKey& RegistryKey::AddChild(std::string name, std::uint64_t serial) {
    // The folded form is taken before `name` is moved into the child. emplace leaves an existing
    // entry alone, so for a duplicate name the earlier child would come back and the new one be
    // dropped.
    auto folded = AnsiCodePage::CapitalForm(name);
    auto child = std::make_unique<RegistryKey>(std::move(name), serial);
    return *children_.emplace(std::move(folded), std::move(child)).first->second;
}

void RegistryKey::RemoveChild(std::string_view name) {
    children_.erase(AnsiCodePage::CapitalForm(name));
}

const RegistryKey* RegistryKey::SubkeyAt(std::size_t index) const {
    if (index >= children_.size())
        return nullptr;
    // Map iterators step one at a time, so the cost grows with the index. Adding or removing a
    // subkey can shift the indexes of those sorted after it.
    return std::next(children_.begin(), static_cast<std::ptrdiff_t>(index))->second.get();
}

std::size_t RegistryKey::ValueIndex(std::string_view name) const {
    auto it = std::find_if(values_.begin(), values_.end(), [name](const RegistryValue& value) {
        return AnsiCodePage::EqualIgnoringCase(value.name, name);
    });
    // Without a match `it` is end(), so the result equals values_.size(), which the callers test
    // for.
    return static_cast<std::size_t>(it - values_.begin());
}

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
    const auto index = ValueIndex(name);
    // The pointer goes into the vector, so adding or removing a value can make it invalid.
    return index < values_.size() ? &values_[index] : nullptr;
}

void RegistryKey::SetValue(std::string_view name, DWORD type, std::vector<BYTE> data) {
    if (const auto index = ValueIndex(name); index < values_.size()) {
        values_[index].type = type;
        values_[index].data = std::move(data);
        return;
    }
    values_.push_back(RegistryValue{std::string(name), type, std::move(data)});
}

bool RegistryKey::RemoveValue(std::string_view name) {
    const auto index = ValueIndex(name);
    if (index >= values_.size())
        return false;
    // Later values move down one place: removing index 1 of three turns index 2 into index 1.
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void RegistryKey::Clear() {
    values_.clear();
    children_.clear();
}

RegistryKey* FindKey(RegistryKey& root, const std::vector<std::string>& path) {
    RegistryKey* key = &root;
    for (const auto& name : path) {
        key = key->FindChild(name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

const RegistryKey* FindKey(const RegistryKey& root, const std::vector<std::string>& path) {
    const RegistryKey* key = &root;
    for (const auto& name : path) {
        key = key->FindChild(name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

}  // namespace tovex::platform
