#include "app/models/json_document_builder.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Maps up to this many keys are searched key by key; larger ones get an index.
constexpr std::size_t kIndexFromKeys = 32;

// The parser's event handler. Each open container is a frame; a value goes at the end
// of the open list or into the slot of the key just read.
class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Builder(Json& root, int maxDepth) : m_root(root), m_maxDepth(std::size_t(maxDepth)) {}

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(number_integer_t v) { return add(v); }
    bool number_unsigned(number_unsigned_t v) { return add(v); }
    bool number_float(number_float_t v, const string_t&) { return add(v); }
    bool string(string_t& v) { return add(std::move(v)); }
    bool binary(binary_t& v) { return add(std::move(v)); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k)
    {
        checkDepth();
        m_slot = &slotFor(m_open.back(), std::move(k));
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex)
    {
        throw ex;
    }

private:
    using Index = std::unordered_map<std::string, std::size_t>;
    struct Frame {
        Json* value;
        std::unique_ptr<Index> keys; // only for maps past kIndexFromKeys
    };

    void checkDepth() const
    {
        if (m_open.size() > m_maxDepth)
            throw JsonDocumentBuilder::TooDeep{};
    }

    // Places v where the next value goes and returns where it now lives. That place
    // stays put while the value is open: its container gets nothing else until then.
    template <class V>
    Json* place(V&& v)
    {
        if (m_open.empty()) {
            m_root = Json(std::forward<V>(v));
            return &m_root;
        }
        Json& parent = *m_open.back().value;
        if (parent.is_array())
            return &parent.get_ref<Json::array_t&>().emplace_back(std::forward<V>(v));
        *m_slot = Json(std::forward<V>(v));
        return m_slot;
    }

    template <class V>
    bool add(V&& v)
    {
        checkDepth();
        place(std::forward<V>(v));
        return true;
    }

    bool open(Json::value_t type)
    {
        checkDepth();
        m_open.push_back(Frame{place(type), nullptr});
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    // The value slot of key k in the open map: a repeated key reuses its first place
    // (the later value wins), a new key is appended.
    static Json& slotFor(Frame& frame, std::string&& k)
    {
        auto& map = frame.value->get_ref<Json::object_t&>();
        auto& entries = static_cast<Json::object_t::Container&>(map);
        if (!frame.keys) {
            for (auto& entry : entries) {
                if (entry.first == k)
                    return entry.second;
            }
            if (entries.size() < kIndexFromKeys)
                return entries.emplace_back(std::move(k), nullptr).second;
            frame.keys = std::make_unique<Index>();
            for (std::size_t i = 0; i < entries.size(); ++i)
                frame.keys->emplace(entries[i].first, i);
        }
        const auto [it, added] = frame.keys->try_emplace(k, entries.size());
        if (!added)
            return entries[it->second].second;
        return entries.emplace_back(std::move(k), nullptr).second;
    }

    Json& m_root;
    const std::size_t m_maxDepth;
    std::vector<Frame> m_open;
    Json* m_slot = nullptr;
};

} // namespace

Json JsonDocumentBuilder::parse(const std::string& text, int maxDepth)
{
    Json root;
    Builder builder(root, maxDepth);
    Json::sax_parse(text, &builder);
    return root;
}
