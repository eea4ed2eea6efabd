// Map helpers that never throw on a missing key.
#pragma once

namespace Library::Extensions {

class DictionaryExtension {
public:
    /// Replaces the value under the key, or adds the pair.
    template <class Map, class K, class V>
    static void AddSafe(Map& dictionary, const K& key, const V& value) {
        dictionary[key] = value;
    }
    /// The value under the key, or `defValue` when absent.
    template <class Map, class K, class V>
    static typename Map::mapped_type GetSafe(const Map& dictionary, const K& key,
                                             const V& defValue) {
        auto it = dictionary.find(key);
        return it != dictionary.end() ? it->second : typename Map::mapped_type(defValue);
    }
};

}  // namespace Library::Extensions
