/*
 * Holds the fixed table of countries and finds a row by its two-letter code. The table is constant
 * data with static storage, so a lookup allocates nothing for its result: it hands back a pointer
 * straight into the array, which stays valid for the whole run and must not be freed. Rows are
 * ordered for display by name rather than by code, which is why the lookup walks the table from
 * the top instead of searching by halves.
 */
#include "app/data/countries.h"

// Including the header matters here: its extern declaration gives this const array external
// linkage, and without it the array would be local to this file. The row count must match
// kCountryCount. One row too many does not compile, while one too few compiles and leaves a last
// entry whose name and code are null pointers. Add a new country at its alphabetical place and
// raise the count with it. Codes must be entered in capitals, since the lookup upper-cases only
// the text it is given.
const CountryEntry kCountries[kCountryCount] = {
    {"India", "IN"}, {"Afghanistan", "AF"}, {"Albania", "AL"},
    {"Algeria", "DZ"}, {"Andorra", "AD"}, {"Angola", "AO"},
    {"Antigua and Barbuda", "AG"}, {"Argentina", "AR"}, {"Armenia", "AM"},
    {"Australia", "AU"}, {"Austria", "AT"}, {"Azerbaijan", "AZ"},
    {"Bahamas", "BS"}, {"Bahrain", "BH"}, {"Bangladesh", "BD"},
    {"Barbados", "BB"}, {"Belarus", "BY"}, {"Belgium", "BE"},
    {"Belize", "BZ"}, {"Benin", "BJ"}, {"Bhutan", "BT"},
    {"Bolivia", "BO"}, {"Bosnia and Herzegovina", "BA"}, {"Botswana", "BW"},
    {"Brazil", "BR"}, {"Brunei", "BN"}, {"Bulgaria", "BG"},
    {"Burkina Faso", "BF"}, {"Burundi", "BI"}, {"Cabo Verde", "CV"},
    {"Cambodia", "KH"}, {"Cameroon", "CM"}, {"Canada", "CA"},
    {"Central African Republic", "CF"}, {"Chad", "TD"}, {"Chile", "CL"},
    {"China", "CN"}, {"Colombia", "CO"}, {"Comoros", "KM"},
    {"Congo", "CG"}, {"Congo (DRC)", "CD"}, {"Costa Rica", "CR"},
    {"Croatia", "HR"}, {"Cuba", "CU"}, {"Cyprus", "CY"},
    {"Czech Republic", "CZ"}, {"Denmark", "DK"}, {"Djibouti", "DJ"},
    {"Dominica", "DM"}, {"Dominican Republic", "DO"}, {"Ecuador", "EC"},
    {"Egypt", "EG"}, {"El Salvador", "SV"}, {"Equatorial Guinea", "GQ"},
    {"Eritrea", "ER"}, {"Estonia", "EE"}, {"Eswatini", "SZ"},
    {"Ethiopia", "ET"}, {"Fiji", "FJ"}, {"Finland", "FI"},
    {"France", "FR"}, {"Gabon", "GA"}, {"Gambia", "GM"},
    {"Georgia", "GE"}, {"Germany", "DE"}, {"Ghana", "GH"},
    {"Greece", "GR"}, {"Grenada", "GD"}, {"Guatemala", "GT"},
    {"Guinea", "GN"}, {"Guinea-Bissau", "GW"}, {"Guyana", "GY"},
    {"Haiti", "HT"}, {"Honduras", "HN"}, {"Hong Kong", "HK"},
    {"Hungary", "HU"}, {"Iceland", "IS"}, {"Indonesia", "ID"},
    {"Iran", "IR"}, {"Iraq", "IQ"}, {"Ireland", "IE"},
    {"Israel", "IL"}, {"Italy", "IT"}, {"Ivory Coast", "CI"},
    {"Jamaica", "JM"}, {"Japan", "JP"}, {"Jordan", "JO"},
    {"Kazakhstan", "KZ"}, {"Kenya", "KE"}, {"Kiribati", "KI"},
    {"Kuwait", "KW"}, {"Kyrgyzstan", "KG"}, {"Laos", "LA"},
    {"Latvia", "LV"}, {"Lebanon", "LB"}, {"Lesotho", "LS"},
    {"Liberia", "LR"}, {"Libya", "LY"}, {"Liechtenstein", "LI"},
    {"Lithuania", "LT"}, {"Luxembourg", "LU"}, {"Macau", "MO"},
    {"Madagascar", "MG"}, {"Malawi", "MW"}, {"Malaysia", "MY"},
    {"Maldives", "MV"}, {"Mali", "ML"}, {"Malta", "MT"},
    {"Marshall Islands", "MH"}, {"Mauritania", "MR"}, {"Mauritius", "MU"},
    {"Mexico", "MX"}, {"Micronesia", "FM"}, {"Moldova", "MD"},
    {"Monaco", "MC"}, {"Mongolia", "MN"}, {"Montenegro", "ME"},
    {"Morocco", "MA"}, {"Mozambique", "MZ"}, {"Myanmar", "MM"},
    {"Namibia", "NA"}, {"Nauru", "NR"}, {"Nepal", "NP"},
    {"Netherlands", "NL"}, {"New Zealand", "NZ"}, {"Nicaragua", "NI"},
    {"Niger", "NE"}, {"Nigeria", "NG"}, {"North Korea", "KP"},
    {"North Macedonia", "MK"}, {"Norway", "NO"}, {"Oman", "OM"},
    {"Pakistan", "PK"}, {"Palau", "PW"}, {"Palestine", "PS"},
    {"Panama", "PA"}, {"Papua New Guinea", "PG"}, {"Paraguay", "PY"},
    {"Peru", "PE"}, {"Philippines", "PH"}, {"Poland", "PL"},
    {"Portugal", "PT"}, {"Qatar", "QA"}, {"Romania", "RO"},
    {"Russia", "RU"}, {"Rwanda", "RW"}, {"Saint Kitts and Nevis", "KN"},
    {"Saint Lucia", "LC"}, {"Saint Vincent and the Grenadines", "VC"}, {"Samoa", "WS"},
    {"San Marino", "SM"}, {"Sao Tome and Principe", "ST"}, {"Saudi Arabia", "SA"},
    {"Senegal", "SN"}, {"Serbia", "RS"}, {"Seychelles", "SC"},
    {"Sierra Leone", "SL"}, {"Singapore", "SG"}, {"Slovakia", "SK"},
    {"Slovenia", "SI"}, {"Solomon Islands", "SB"}, {"Somalia", "SO"},
    {"South Africa", "ZA"}, {"South Korea", "KR"}, {"South Sudan", "SS"},
    {"Spain", "ES"}, {"Sri Lanka", "LK"}, {"Sudan", "SD"},
    {"Suriname", "SR"}, {"Sweden", "SE"}, {"Switzerland", "CH"},
    {"Syria", "SY"}, {"Taiwan", "TW"}, {"Tajikistan", "TJ"},
    {"Tanzania", "TZ"}, {"Thailand", "TH"}, {"Timor-Leste", "TL"},
    {"Togo", "TG"}, {"Tonga", "TO"}, {"Trinidad and Tobago", "TT"},
    {"Tunisia", "TN"}, {"Turkey", "TR"}, {"Turkmenistan", "TM"},
    {"Tuvalu", "TV"}, {"Uganda", "UG"}, {"Ukraine", "UA"},
    {"United Arab Emirates", "AE"}, {"United Kingdom", "GB"}, {"United States", "US"},
    {"Uruguay", "UY"}, {"Uzbekistan", "UZ"}, {"Vanuatu", "VU"},
    {"Vatican City", "VA"}, {"Venezuela", "VE"}, {"Vietnam", "VN"},
    {"Yemen", "YE"}, {"Zambia", "ZM"}, {"Zimbabwe", "ZW"},
};

// Normalises the wanted code once and then compares it with each row until one fits. For example
// "in" becomes "IN" and gives the first row, while "uk" becomes "UK" and gives null, because the
// United Kingdom is stored as "GB".
const CountryEntry* countryByCode(const QString& code)
{
    // An empty text means no country was chosen, so it is answered before any conversion or scan.
    if (code.isEmpty())
        return nullptr;
    // Upper-cased but never trimmed: " IN" is not a code.
    const QByteArray wanted = code.toUpper().toUtf8();
    // The loop variable has to be a reference: the address returned below must be that of the
    // table row, not of a copy that ends with the loop.
    for (const CountryEntry& c : kCountries) {
        // The whole code is compared, so "I" or "IND" does not find India. If a code were entered
        // twice, the earlier row would win.
        if (wanted == c.code)
            return &c;
    }
    // Callers have to check for null before they read the name or code of the result.
    return nullptr;
}
