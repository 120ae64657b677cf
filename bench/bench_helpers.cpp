// Throughput of encode_value / decode_value over 1 MB of mixed Korean and ASCII text,
// against a plain copy of the same text as the baseline.
#include "client/core/cfunction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Repeats the four pieces in turn until the UTF-8 size reaches bytes, so the result can pass the
// target by up to one piece.
QString mixed_text(qsizetype bytes) {
    const QString pieces[] = {QStringLiteral("세무법인 "), QStringLiteral("Darvell 02-123-4567 "),
                              QStringLiteral("부가가치세 신고 "),
                              QStringLiteral("it's \"ok\" 1+1 & more ")};
    QString out;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QString& p = pieces[i % 4];
        out += p;
        // Size is counted in UTF-8 bytes, where each Korean syllable takes three, so the MB figure
        // matches what is encoded.
        size += p.toUtf8().size();
    }
    return out;
}

template <typename F> double best_seconds(F&& f, int rounds = 5) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString text = mixed_text(1 << 20);
    const double mb = text.toUtf8().size() / 1e6;
    QString encoded, decoded, copy;
    const double t_copy = best_seconds([&] {
        copy = text;
        // detach forces a real copy of the shared data and squeeze trims spare capacity, so the
        // baseline pays for one full copy.
        copy.detach();
        copy.squeeze();
    });
    const double t_enc = best_seconds([&] { encoded = darvell::encode_value(text); });
    const double t_dec = best_seconds([&] { decoded = darvell::decode_value(encoded); });
    QString expected = text;
    // encode_value writes '+' as the text %2B before escaping, so decoding alone gives back "%2B"
    // in place of each '+'.
    expected.replace(QLatin1Char('+'), QStringLiteral("%2B")); // undone by the service
    if (decoded != expected) {
        // Finds the first differing position so the error shows the 20 characters where the round
        // trip went wrong.
        qsizetype at = 0;
        while (at < decoded.size() && decoded[at] == expected[at])
            ++at;
        std::fprintf(stderr, "round trip failed at %lld: %s\n", (long long)at,
                     qPrintable(decoded.mid(at, 20)));
        return 1;
    }
    std::printf("input_MB=%.2f copy_s=%.6f encode_s=%.6f decode_s=%.6f\n", mb, t_copy, t_enc,
                t_dec);
    // The ratio is the mean of encode and decode time over the copy time; the max keeps a zero
    // copy time from dividing by zero.
    std::printf("helpers encode_MBps=%.1f decode_MBps=%.1f ratio_vs_copy=%.1f\n", mb / t_enc,
                mb / t_dec, (t_enc + t_dec) / 2 / std::max(t_copy, 1e-9));
    return 0;
}
