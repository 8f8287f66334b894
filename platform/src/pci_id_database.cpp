#include "platform/pci_id_database.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {

namespace {

const char* const kDefaultPaths[] = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};

// The 4-digit hexadecimal id at the start of `text`, or -1.
int hexId(const std::string& text, size_t at)
{
    if (text.size() < at + 4)
        return -1;
    int value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The name after "id  " on a line whose id starts at `at`.
std::string nameAfter(const std::string& line, size_t at)
{
    size_t start = at + 4;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    size_t end = line.size();
    while (end > start && (line[end - 1] == '\r' || line[end - 1] == ' '))
        --end;
    return line.substr(start, end - start);
}

} // namespace

PciIdDatabase::PciIdDatabase(std::string path) : path_(std::move(path))
{
    if (!path_.empty())
        return;
    std::error_code ec;
    for (const char* candidate : kDefaultPaths) {
        if (std::filesystem::is_regular_file(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
}

PciIdDatabase::Names PciIdDatabase::lookup(uint16_t vendorId, uint16_t deviceId) const
{
    Names names;
    std::ifstream in(path_);
    std::string line;
    bool inVendor = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != '\t') {
            if (inVendor || line.rfind("C ", 0) == 0)
                break; // past our vendor, or into the device class list
            if (hexId(line, 0) == vendorId) {
                names.vendor = nameAfter(line, 0);
                inVendor = true;
            }
            continue;
        }
        // A device line has one tab; subsystem lines have two.
        if (inVendor && line.size() > 1 && line[1] != '\t' && hexId(line, 1) == deviceId) {
            names.device = nameAfter(line, 1);
            break;
        }
    }
    return names;
}

} // namespace platform
