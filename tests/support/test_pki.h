#pragma once
// A certificate authority made at test time and a server certificate for 127.0.0.1
// (and localhost, in subjectAltName) signed by it, as PEM texts.

#include <string>

namespace testsupport {

struct TestPki {
    std::string caPem;
    std::string leafPem;
    std::string keyPem;

    // A fresh authority named `name` and its leaf for 127.0.0.1.
    static TestPki make(const std::string& name);
    // One authority for the whole process, added to the default TLS configuration on
    // every call (a test may have put an older default back).
    static const TestPki& trusted();
};

} // namespace testsupport
