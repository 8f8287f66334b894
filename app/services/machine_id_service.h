#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

// The hardware fingerprint of this PC: 64 lower-case hexadecimal digits, the SHA-256
// of "TARNWICKID|" followed by the machine facts joined with "|":
//   machine id   (/etc/machine-id, else /var/lib/dbus/machine-id)
//   board facts  (DMI product UUID and board serial, when this user may read them)
//   disk serial  (the first fixed, non-virtual disk under /sys/block, from sysfs or
//                 the udev database)
// Placeholder values that vendors ship ("To be filled by O.E.M.", all-zero UUIDs...)
// count as unreadable. When none of the facts can be read, a random id is generated
// once and stored in "<files>/tarnwick_device_seed" (mode 0600) and the fingerprint is
// made from it, so two such machines never share an identity.
// The fingerprint is computed once per process.
class MachineIdService {
public:
    static QCoro::Task<QString> getMachineId();

    // The facts as read, for diagnostics and tests.
    struct Facts {
        QString machineId;
        QString productUuid;
        QString boardSerial;
        QString diskSerial;
        bool anyMachineUnique() const;
    };
    static Facts readFacts();

    // Computes without the per-process memo.
    static QString computeFingerprint();

    // Test seams: a folder standing in for "/" when reading the facts, the stored seed
    // file, and forgetting the per-process value.
    static void setSystemRootForTesting(const QString& root);
    static void setSeedFileForTesting(const QString& path);
    static void resetForTesting();
    static int computeCountForTesting();
};
