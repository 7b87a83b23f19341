// Feeds arbitrary bytes to the net.cfg record reader: whatever it accepts must pack to a full
// record and read back to the same values; fit() must always cut on a character boundary.

#include "core/app/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using vandrel::SettingsRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    SettingsRecord first;
    if (SettingsRecord::unpack(bytes, first)) {
        if (bytes.size() < SettingsRecord::Size && first.defmode != 0)
            std::abort();
        const QByteArray packed = first.pack();
        if (packed.size() != SettingsRecord::Size)
            std::abort();
        SettingsRecord second;
        if (!SettingsRecord::unpack(packed, second) || !(second == first))
            std::abort();
        if (second.pack() != packed)
            std::abort();
    } else if (bytes.size() >= SettingsRecord::OldSize) {
        std::abort();
    }

    const QByteArray whole = QString::fromUtf8(bytes).toUtf8();
    const QByteArray cut = SettingsRecord::fit(QString::fromUtf8(bytes));
    if (cut.size() > 255 || !whole.startsWith(cut))
        std::abort();
    if (whole.size() <= 255 ? cut != whole : cut.size() < 252)
        std::abort();
    // A prefix that ends inside a character would not survive decoding and encoding.
    if (QString::fromUtf8(cut).toUtf8() != cut)
        std::abort();
    return 0;
}
