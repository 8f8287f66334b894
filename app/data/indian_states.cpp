/*
 * Holds the table of Indian states and union territories and offers it in two orders, with lookups
 * by code and by name. The alphabetical view and both lookups give pointers into the one table, so
 * rows obtained by different routes can be compared by address and never need freeing.
 */
#include "app/data/indian_states.h"

#include <algorithm>
#include <vector>

const IndianState kIndianStates[kIndianStateCount] = {
    {"Jammu and Kashmir", "01"},
    {"Himachal Pradesh", "02"},
    {"Punjab", "03"},
    {"Chandigarh", "04"},
    {"Uttarakhand", "05"},
    {"Haryana", "06"},
    {"Delhi", "07"},
    {"Rajasthan", "08"},
    {"Uttar Pradesh", "09"},
    {"Bihar", "10"},
    {"Sikkim", "11"},
    {"Arunachal Pradesh", "12"},
    {"Nagaland", "13"},
    {"Manipur", "14"},
    {"Mizoram", "15"},
    {"Tripura", "16"},
    {"Meghalaya", "17"},
    {"Assam", "18"},
    {"West Bengal", "19"},
    {"Jharkhand", "20"},
    {"Odisha", "21"},
    {"Chhattisgarh", "22"},
    {"Madhya Pradesh", "23"},
    {"Gujarat", "24"},
    {"Daman and Diu", "25"},
    {"Dadra and Nagar Haveli", "26"},
    {"Maharashtra", "27"},
    {"Andhra Pradesh (Before Division)", "28"},
    {"Karnataka", "29"},
    {"Goa", "30"},
    {"Lakshadweep", "31"},
    {"Kerala", "32"},
    {"Tamil Nadu", "33"},
    {"Puducherry", "34"},
    {"Andaman and Nicobar Islands", "35"},
    {"Telangana", "36"},
    {"Andhra Pradesh", "37"},
    {"Ladakh", "38"},
};

// The span refers to a static vector, so it stays valid after the call.
std::span<const IndianState* const> indianStatesAlphabetical()
{
    // The lambda runs once, on the first call; C++ guarantees that even when several threads
    // arrive together.
    static const std::vector<const IndianState*> sorted = [] {
        std::vector<const IndianState*> rows;
        // Taken by reference so that the stored address is the table row's own.
        for (const IndianState& s : kIndianStates)
            rows.push_back(&s);
        // By code unit of the lower-cased names, so "Andhra Pradesh" precedes its longer twin.
        std::stable_sort(rows.begin(), rows.end(), [](const IndianState* a, const IndianState* b) {
            return a->nameText().toLower() < b->nameText().toLower();
        });
        return rows;
    }();
    return sorted;
}

// Compares the text exactly: "27" gives Maharashtra.
const IndianState* stateByCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    const QByteArray wanted = code.toUtf8();
    for (const IndianState& s : kIndianStates) {
        if (wanted == s.code)
            return &s;
    }
    return nullptr;
}

// The whole name must agree, so "andhra pradesh" gives the row with code "37" and not the longer
// name with "28".
const IndianState* stateByName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const QString wanted = name.toLower();
    for (const IndianState& s : kIndianStates) {
        if (s.nameText().toLower() == wanted)
            return &s;
    }
    return nullptr;
}
