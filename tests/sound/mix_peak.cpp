// Reads the raw mix SDL's disk audio driver wrote (16-bit little-endian samples) and says how
// loud its loudest sample was. Fails when the file holds no sound at all (the mix was never
// written), or when the peak reaches `max-dBFS`.
//   mix_peak FILE MAX-DBFS
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mix_peak FILE MAX-DBFS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mix_peak: cannot read %s\n", argv[1]);
        return 2;
    }
    const double maxDb = std::atof(argv[2]);
    long samples = 0, loud = 0, fullScale = 0;
    int peak = 0;
    unsigned char b[2];
    while (in.read(reinterpret_cast<char*>(b), 2)) {
        const int x = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
        const int a = x < 0 ? -x : x;
        ++samples;
        if (a > peak) peak = a;
        if (a > 328) ++loud;  // above -40 dBFS: something was heard
        if (a >= 32767) ++fullScale;
    }
    const double db = peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -INFINITY;
    std::printf("mix_peak: %ld samples, %ld above -40 dBFS, %ld at full scale, peak %.2f dBFS\n",
                samples, loud, fullScale, db);
    if (loud == 0) {
        std::fprintf(stderr, "mix_peak: the mix is silent: no sound reached the device\n");
        return 1;
    }
    if (db >= maxDb) {
        std::fprintf(stderr, "mix_peak: the peak %.2f dBFS reaches the limit %.2f dBFS\n", db,
                     maxDb);
        return 1;
    }
    return 0;
}
