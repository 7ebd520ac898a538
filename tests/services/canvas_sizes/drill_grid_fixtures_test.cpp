// Stored grids of small generated pictures: the cells and colours a build gives must stay the
// same through any change to how it is computed.

#include <cmath>
#include <functional>

#include <gmock/gmock.h>

#include <QFile>

#include "services/canvas_sizes/drill_grid.h"
#include "shipped_dmc_colours.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A fixed generator: the pictures must not depend on the standard library's distributions.
class Lcg
{
public:
    // The seed alone fixes the whole sequence, so a fixture that passes the same seed starts from
    // the same numbers on each run. One object serves one picture; sharing it between pictures
    // would make the second depend on the size of the first.
    explicit Lcg(quint32 seed)
        : m_state(seed)
    {}

    // Gives a number from 0 to bound - 1. The bound must be positive: zero would divide by zero,
    // and a negative one would turn into a huge unsigned value in the cast.
    int next(int bound)
    {
        // The product is meant to overflow: unsigned arithmetic wraps modulo 2^32, which is
        // defined behaviour and the same on each compiler. Changing either constant changes the
        // generated pictures that draw numbers, and with them their stored digests.
        m_state = m_state * 1664525U + 1013904223U;
        // The low eight bits are dropped because in a generator with a power-of-two modulus they
        // repeat after short periods. That leaves 24 bits, so no result can reach 2^24.
        return static_cast<int>((m_state >> 8) % static_cast<quint32>(bound));
    }

private:
    // Kept at exactly 32 bits, since the width of this type is the modulus of the generator.
    quint32 m_state;
};

using PixelAt = std::function<quint32(int x, int y, Lcg &random)>; // 0xRRGGBBAA

// Calls pixelAt once per pixel, row by row from the top left, with one generator for the whole
// picture. A pixel's value can therefore depend on how many numbers the earlier pixels drew, so
// swapping the loops or adding a draw changes everything after it.
PicturePixels generated(int width, int height, quint32 seed, const PixelAt &pixelAt)
{
    Lcg random(seed);
    // The width is widened before multiplying so that the product is not computed in int. Leaving
    // the buffer uninitialized works because the loops below write four bytes for each of the
    // width × height pixels.
    QByteArray bytes(static_cast<qsizetype>(width) * height * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The packed value is split with shifts, not copied as memory, so the bytes come out
            // as R, G, B, A whatever the byte order of the machine.
            const quint32 pixel = pixelAt(x, y, random);
            *out++ = static_cast<uchar>(pixel >> 24);
            *out++ = static_cast<uchar>((pixel >> 16) & 0xFF);
            *out++ = static_cast<uchar>((pixel >> 8) & 0xFF);
            *out++ = static_cast<uchar>(pixel & 0xFF);
        }
    }
    return {bytes, width, height};
}

// Packs channels as 0xRRGGBBAA, the layout generated() unpacks. This differs from the colour sets,
// which hold 0xRRGGBB with no alpha at the low end.
quint32 rgba(int r, int g, int b, int a = 255)
{
    // Clamping before the shifts keeps an out-of-range channel from spilling into its neighbour:
    // rgba(300, -5, 0) gives 0xFF0000FF.
    const auto channel = [](int v) { return static_cast<quint32>(std::clamp(v, 0, 255)); };
    return (channel(r) << 24) | (channel(g) << 16) | (channel(b) << 8) | channel(a);
}

// Smooth fields with noise and translucent columns.
quint32 noisyField(int x, int y, Lcg &random, int width, int height)
{
    // Positions are taken as fractions of the sides, so the waves span the picture in the same way
    // at 64 × 48 as at 400 × 300, and a size change alters the detail per drill rather than the
    // overall design.
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    // The noise term runs from -12 to 12. Red thus stays within 6 to 250, and green and blue vary
    // less, so the clamp in rgba() does not flatten this field. Columns 0, 7, 14 and so on get
    // alpha 200, which makes the build blend them before matching.
    return rgba(static_cast<int>(128 + 110 * std::sin(6 * u + 2 * v)) + random.next(25) - 12,
                static_cast<int>(128 + 100 * std::cos(5 * v - 3 * u)) + random.next(25) - 12,
                static_cast<int>(128 + 90 * std::sin(9 * u * v + 1)) + random.next(25) - 12,
                x % 7 == 0 ? 200 : 255);
}

// A random colour every pixel.
PicturePixels noise(int width, int height, quint32 seed)
{
    // Three draws per pixel and the default alpha of 255, so neighbouring pixels have nothing in
    // common and the picture is fully opaque.
    return generated(width, height, seed, [](int, int, Lcg &random) {
        return rgba(random.next(256), random.next(256), random.next(256));
    });
}

// Flat patches with diagonal edges: cells on the edges mix two colours.
quint32 patches(int x, int y, Lcg &)
{
    // Built once, on the first call, and reused for all later pixels.
    static const quint32 colours[] = {
        rgba(200, 30, 40), rgba(20, 90, 200), rgba(240, 220, 60), rgba(30, 140, 60)};
    // Two sets of diagonal bands, 13 and 17 wide, are added and taken modulo 4. The 100 keeps x -
    // y + 100 positive in pictures up to 100 pixels high; division truncates toward zero, so
    // without it the band around x = y would be about twice as wide. At (0, 0) the sum is 0 + 5,
    // which picks index 1.
    return colours[((x + y) / 13 + (x - y + 100) / 17) % 4];
}

// The patches with a few translucent lines, inside some cells and on the edge of others.
quint32 patchesWithVeils(int x, int y, Lcg &random)
{
    // The mask clears the alpha that patches() set to 255 before the new one goes in; without it
    // the OR could not lower the value to 128. The lines are the rows 5, 16, 27 and so on.
    return (patches(x, y, random) & 0xFFFFFF00) | (y % 11 == 5 ? 128 : 255);
}

// Greens of nearly one lightness: the search cannot tell them apart by L alone.
quint32 narrowLightness(int x, int y, Lcg &random)
{
    // Runs from 0 to 59. Red grows by the full shift while green, which weighs far more in
    // lightness, falls by half of it, so the two changes largely cancel and the hue moves more
    // than the lightness.
    const int shift = (x * 3 + y * 5) % 60;
    return rgba(
        60 + shift + random.next(9), 150 - shift / 2 + random.next(9), 90 + random.next(40));
}

// Two levels per channel in blocks that cells of 4.8 pixels cut unevenly: many cells average to
// a half, where the last bit of a sum decides how the channel rounds.
quint32 levelHalves(int x, int y, Lcg &)
{
    // Checkerboard of blocks 3 pixels wide and 2 high. Pixel (3, 0) gives 1 + 0 and is odd, while
    // (3, 2) gives 1 + 1 and is even.
    const bool odd = ((x / 3) + (y / 2)) % 2 == 1;
    // Red differs by a single level between blocks, so an even mix lies at 10.5, right on the
    // rounding border. Blue alternates by pixel instead, because x * 7 + y has the same parity as
    // x + y.
    return rgba(odd ? 10 : 11, odd ? 200 : 101, (x * 7 + y) % 2 == 1 ? 0 : 255);
}

// A set with repeats and near-equals, so ties between equally near colours decide.
QList<quint32> repeatingSet()
{
    // Holds 144 entries: 120 different colours, since 47 is odd and i * 47 % 256 cannot repeat
    // within 120 steps, and 24 copies, one after each i that is a multiple of 5.
    QList<quint32> set;
    for (int i = 0; i < 120; ++i) {
        const auto level = static_cast<quint32>(i * 47 % 256);
        // Blue is always 255 minus red. For i = 2 this gives red 94, green 26 and blue 161, or
        // 0x5E1AA1, which is the first colour in the stored digest that uses this set.
        set.append((level << 16) | (static_cast<quint32>(i * 13 % 256) << 8) | (255 - level));
        if (i % 5 == 0)
            set.append(set.last()); // the later copy never wins
    }
    return set;
}

// Draws 450 colours from a fixed seed. The bound 0x1000000 is exactly the range next() has after
// its shift, so the modulo changes nothing and one draw fills all three channels.
QList<quint32> scatteredSet()
{
    // Separate from the generator of the picture, so the set stays the same whatever picture it is
    // used with.
    Lcg random(7);
    QList<quint32> set;
    for (int i = 0; i < 450; ++i)
        set.append(static_cast<quint32>(random.next(0x1000000)));
    return set;
}

// The 64-bit FNV-1a hash, written out here so that the stored digests do not hang on a library
// hash that may differ between versions or runs. Empty input returns the starting value.
quint64 fnv1a(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        // The XOR comes before the multiplication; the reverse order is a different hash. The cast
        // matters where char is signed: a byte of 0x80 or more would otherwise extend its sign and
        // flip the upper bits as well.
        hash ^= static_cast<uchar>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The colours in hex, then the cells: in hex for small grids, as a hash for large ones.
std::string digestOf(const DrillGrid &grid)
{
    // The digest starts with the grid size, so two grids with the same cells in a different shape,
    // such as 4 × 6 and 6 × 4, do not compare equal.
    std::string digest = std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + " ";
    // Each colour is padded to six digits, as number() drops leading zeros: 0x07731B would
    // otherwise read 7731b. The order is kept, because cells refer to colours by position.
    for (const quint32 colour : grid.colors)
        digest += QString::number(colour, 16).rightJustified(6, u'0').toStdString() + ",";
    digest += " ";
    // Up to 300 cells are written out, two hex digits each, so a failure shows which drill
    // changed. The 20 × 15 fixture sits right on this limit. Above it only a hash is kept, without
    // leading zeros, which is why the 160 × 120 digest ends in 15 digits.
    if (grid.cells.size() <= 300)
        digest += grid.cells.toHex().toStdString();
    else
        digest += QString::number(fnv1a(grid.cells), 16).toStdString();
    return digest;
}

// One stored case: how to make the input and the digest its grid must have. The picture and the
// colour set are functions, so they are built when the loop reaches the case and not while the
// table is filled.
struct Fixture
{
    const char *name;
    std::function<PicturePixels()> picture;
    // The canvas size sets the grid size. The square cases come to 2.5 mm per drill, as 40 / 2.5 =
    // 16, and the round ones to 2.8 mm, as 33.6 / 2.8 = 12.
    double widthMm;
    double heightMm;
    DrillShape shape;
    std::function<QList<quint32>()> colorSet;
    // Must match digestOf() character by character, including the comma after the last colour and
    // the space before the cells. Adjacent literals join into one string, so the line breaks have
    // no meaning.
    const char *expected;
};

TEST(DrillGridFixturesTest, KeepsTheStoredCellsAndColours)
{
    // The cases differ in how pixels meet drills: several pixels per drill, exactly one, and one
    // pixel stretched over 3 × 3 drills when 5 × 4 pixels fill 15 × 12. The cropped case puts a 64
    // × 48 picture on a square canvas, which leaves a 48 × 48 part, or 4 pixels per drill.
    const std::vector<Fixture> fixtures{
        {"noisy field, 16 x 12",
         [] {
             return generated(
                 64, 48, 1, [](int x, int y, Lcg &r) { return noisyField(x, y, r, 64, 48); });
         },
         40,
         30,
         DrillShape::Square,
         test::shippedDmcColours,
         "16x12 9891b6,835b8b,c39fc3,e3cbe3,5a8fb8,633666,253b73,ada7c7,a6c298,d3d3d6,94ab"
         "4f,044d33,ddd8cb,07731b,47a72f,9ecf34,464563,13477d,a1c2d7,e7e2d3,c7e666,187e56,"
         "1b9d6b,566a6a,1b2853,3eb6a1,59c7b4,a9e2d8,889268,c54989,ea9cc4,f4aed5,da6783,776"
         "b98,f3e1d7,424242,bce3e6,6c3a6e,14aad0,04c4ca,559392, 1b1b0c22220307070021110606"
         "0606251b1313131309241226040404110606250909092213241b1b2727272626040421021f1f0309"
         "241b1a1a1a1a191916191c1d1e1e1f02121a1a16160e0e0e0e0e0a1d1d1d1e02072819160e0e0e0e"
         "0f0f0f1d1d1d1d01212819160e0e0e0f0f0f141d1d1d1d1d011015160e0e0e0e0f14141d1d1d1d25"
         "25100b150d0d0d0a08080c1d1d1d1d252518230b0b0b17000002021d1d1d25250518232310062501"
         "011e1e1e1d012505102323180625251d1d1d20"},
        {"noisy field cropped, round 12 x 12",
         [] {
             return generated(
                 64, 48, 1, [](int x, int y, Lcg &r) { return noisyField(x, y, r, 64, 48); });
         },
         33.6,
         33.6,
         DrillShape::Round,
         test::shippedDmcColours,
         "12x12 e6ccd9,9891b6,a3aed1,835b8b,c39fc3,5a8fb8,633666,253b73,044d33,dbb3cb,0773"
         "1b,47a72f,9ecf34,464563,13477d,748eb6,a1c2d7,e7e2d3,1b9d6b,6dab77,dde3e3,455c71,"
         "1b2853,3eb6a1,59c7b4,a9e2d8,477b6e,c54989,ea9cc4,d7cbd3,776b98,424242,bce3e6,115"
         "a3b,6c3a6e,14aad0,12aeba,04c4ca,559392, 11111d0009020f1e0e0707071111111420102305"
         "05050e071d111420191925252423230509001d2019181818181717121c1c0910181812120b0b0b0b"
         "1b1c04022617120b0b0b0b0c1b1b031e2617120b0b0b0c0c1b1b1b03151a120b0b0b0b0c1b1b2222"
         "0d08210a0a0a13131b1b2222161f08081a1a01011b222206161f1f0d072203030322060d1f1f1607"
         "22221b1b"},
        {"patches, 16 x 16",
         [] { return generated(50, 50, 2, patches); },
         40,
         40,
         DrillShape::Square,
         test::shippedDmcColours,
         "16x16 c0c840,b71f33,fded54,ba4a4a,5c5478,253b73,bf2d2d,984436,94ab4f,7bac94,a7ae"
         "38,875539,07731b,3f8f29,7bb547,827b30,bcb34c,913546,13477d,970b23,bb051f,4781a5,"
         "835e39,557822,7fb335,4c5826,8da675,a6a75d,8e9078,406a3a,657f7f,b32f48,6c3a6e, 12"
         "0002000d0c0b1f050505150d0c0c0c05120a0d0c0c0c2005051210000d0c070515000d0c0c061420"
         "121002020007141502020017061414011c0202020e1d06020202001706140105051a020e0c0c1d09"
         "02000d0c0c1305050512080c0c0c0b051a0d0c0c0c110505051b020e0c0b141200180c0c03141f05"
         "1b0202020f14140002020a0314141404000202180c0b140202020d16141405051200180c0c0c1110"
         "020d0c0c16050505051a0d0c0c1914120e0c0c0c072005051a02000d19141410020d0c071414201a"
         "0202020a0614140202000b14141420090202180d0c061102020e0c131420050509180c0c0c190502"
         "0e0c0c0c200505051e180c0c1d061f"},
        {"patches with veils, 16 x 16",
         [] { return generated(100, 100, 2, patchesWithVeils); },
         40,
         40,
         DrillShape::Square,
         test::shippedDmcColours,
         "16x16 c0c840,835b8b,b71f33,fded54,ba4a4a,814952,c72b3b,253b73,bf2d2d,984436,728"
         "43c,94ab4f,aebf79,969e7e,803a6b,796047,875539,07731b,3f8f29,7bb547,bcb34c,c7c077"
         ",13477d,466a8e,bb051f,4781a5,7e6b42,835e39,628a28,7fb335,1b9d6b,6a859e,587141,8d"
         "a675,8e9078,406a3a,785762,ab3357,60678c,b32f48, 1f001e24161913232516000b04020d03"
         "1f00201801030009272600121a071613140020251621122301160b12040e15031f12232517000b08"
         "270c031c02071f13030004251f00120f0717131e05160c000b122007160b11080114031018260013"
         "030b062515000a27070d121e01160c120012050719131e05160c13100622030b1d11080100000908"
         "2603131007161311001a27160c122301160c1210010d030a12110e161413092721030a18010d1d11"
         "0009021f0313090717131e051622131a122307070b11090721001b1801031d101c04250c030a0601"
         "0c131e01162112201c040719131224160d131a271f030b081109070c00101824031d090e160b120f"},
        {"opaque noisy field, 12 x 9",
         [] {
             return generated(200, 150, 11, [](int x, int y, Lcg &r) {
                 return noisyField(x, y, r, 200, 150) | 0xFF;
             });
         },
         30,
         22.5,
         DrillShape::Square,
         test::shippedDmcColours,
         "12x9 e6ccd9,a3aed1,d1d1d1,835b8b,a37ba7,000000,205f2e,5a8fb8,633666,5c5478,253b"
         "73,ada7c7,396f52,c4decc,dbb3cb,ddd8cb,056517,07731b,47a72f,9ecf34,13477d,748eb6,"
         "c7e666,1b9d6b,bdcbcb,6a859e,1b2853,3eb6a1,59c7b4,a9e2d8,8e9078,c54989,ea9cc4,99c"
         "fd9,f3e1d7,424242,65a57d,6c3a6e,14aad0, 1d0d2200000115140a0a0a25180f220f0d212626"
         "26071425200e00021d1c1c1c1b1b241e1f1f200b211c1712121212131f1f1f04191b121212121313"
         "1f1f1f25090c1112121213161f1f1f250823061011241e021f1f1f251a052323090304201f1f2508"
         "23051a0a251f1f1f"},
        {"noise one pixel per drill, 20 x 15",
         [] { return noise(20, 15, 3); },
         50,
         37.5,
         DrillShape::Square,
         test::shippedDmcColours,
         "20x15 f0ced4,9891b6,c8d8b8,835b8b,a37ba7,b35f2b,fded54,c72b3b,5a8fb8,253b73,94ab"
         "4f,aebf79,044d33,5c184e,fd5d35,3f8f29,47a72f,9ecf34,fdd755,ce9124,13477d,653919,"
         "213063,aa8f56,f27688,7fb335,1b9d6b,a64510,bdcbcb,a2d6ad,90c0b4,30c2ec,898a58,b79"
         "da7,d8bc9a,406a3a,c54989,ea9cc4,a14b51,776b98,384c5e,93b4ce,e02876,6c3a6e,04c4ca"
         ",06e3e6,559392,378477,f29746,68251a, 0c1309241a2b102d0c212b2d143116072b092420010"
         "e060911281003051f2f16080a1106171b3024042414240624142e0e081d242401052512102113292"
         "41f091d312b24280e09102d2904240c0e131f2a07282e1b091a2c1010020109240f112410290f2b1"
         "a1030231c0d0910110d102a2a0e2e1008261110311f180627062b10122d08102e2f102d2a2b0d091"
         "d262c241b12081911041010202407141010132f24020110132709141a111a2a12062f160a1a170b2"
         "51827000524082b2c2400240007241c0d2a052411152b1e1724311513081001122c1124081f2d111"
         "0260b06100910101203241a242d0c300c072717221a241e161f090e24111d2c2b243025090411101"
         "92b112010032b092b2f221e090f172d1f2b232e12200221242b1b2410130d1028180803020e31"},
        {"tiny picture stretched, 15 x 12",
         [] {
             return generated(5, 4, 4, [](int x, int y, Lcg &) {
                 return rgba(x * 60, y * 80, 255 - x * 40, 255 - y * 50);
             });
         },
         37.5,
         30,
         DrillShape::Square,
         test::shippedDmcColours,
         "15x12 835b8b,253b73,d7edcc,e4bb8e,7eb1c8,a3638b,e31d42,fff1af,f27688,bdcbcb,a9e2"
         "d8,30c2ec,c54989,776b98,d2bca6,6c3a6e, 0f0f0f0f0f0f0f0f0f0c0c0c0606060f0f0f0f0f0"
         "f0f0f0f0c0c0c0606060f0f0f0f0f0f0f0f0f0c0c0c0606060101010d0d0d0000000505050808080"
         "101010d0d0d0000000505050808080101010d0d0d0000000505050808080b0b0b0404040909090e0"
         "e0e0303030b0b0b0404040909090e0e0e0303030b0b0b0404040909090e0e0e0303030a0a0a0a0a0"
         "a0202020202020707070a0a0a0a0a0a0202020202020707070a0a0a0a0a0a020202020202070707"},
        {"repeating set, 18 x 12",
         [] {
             return generated(
                 90, 60, 5, [](int x, int y, Lcg &r) { return noisyField(x, y, r, 90, 60); });
         },
         45,
         30,
         DrillShape::Square,
         repeatingSet,
         "18x12 5e1aa1,786887,63a99c,7df782,392bc6,683897,974568,246cdb,5379ac,82867d,3eba"
         "c1,9cd463,5808a7,72568d,5d97a2,8ca473,48d8b7,77e588,a6f259,62269d,91336e,1e5ae1,"
         "7c7483,38a8c7,67b598,96c269,52f6ad,81037e,b0104f,6c4493,2878d7,869279,42c6bd,5c1"
         "4a3,8b2174,766289,3296cd,90b06f,4ce4b3,aafe55, 18180f1f1f09091608081e1e071515040"
         "40402021f1f1f1f020e17172424241e070715040e09091f1f1f022020200a0a0a172424080d23011"
         "616091f02201010262626261018181f221406230116022010261a1a030303030b0b1b1b22220d010"
         "e02102611030303272712121b1b1b1b050d080e181111030327272712121b1b1b1b1b050d1602181"
         "1110312120b0b191b1b1b211b051d01090f25251919250f0f1f1b1b21211b051d2316091f0909161"
         "61601161b1b1b13051d0d230101010d1d05051d1d06141d05051d0d011601230513000c001b221c"},
        {"level halves, 4 x 6",
         [] { return generated(20, 28, 10, levelHalves); },
         10,
         15,
         DrillShape::Square,
         test::shippedDmcColours,
         "4x6 189065,3d9384, 010101010101010101010101010001010101010101010001"},
        {"noisy field, 160 x 120",
         [] {
             return generated(
                 400, 300, 6, [](int x, int y, Lcg &r) { return noisyField(x, y, r, 400, 300); });
         },
         400,
         300,
         DrillShape::Square,
         test::shippedDmcColours,
         "160x120 4c526e,c0c840,835b8b,e3cbe3,5a8fb8,253b73,ada7c7,d8e498,c4decc,dbb3cb,2c"
         "6a45,53976a,07731b,47a72f,7bb547,9ecf34,13477d,e7e2d3,213063,1b9d6b,bdcbcb,6a859"
         "e,a2b5c6,1b2853,59c7b4,a9e2d8,8da675,477b6e,e3d8cc,c54989,ea9cc4,f4aed5,da6783,d"
         "7cbd3,776b98,657f7f,424242,6c3a6e,14aad0,04c4ca,49b3a1, 5124f81e1e5f937"},
        {"narrow lightness, 200 x 200",
         [] { return generated(300, 300, 7, narrowLightness); },
         500,
         500,
         DrillShape::Square,
         test::shippedDmcColours,
         "200x200 4d8361,848484,69885a,617a52,5b9071,666d4f,53976a,877d73,477b6e,8e9078,65"
         "7f7f,508b7d, fe9076afabb81481"},
        {"noisy field, scattered set, round 120 x 90",
         [] {
             return generated(
                 320, 240, 8, [](int x, int y, Lcg &r) { return noisyField(x, y, r, 320, 240); });
         },
         336,
         252,
         DrillShape::Round,
         scatteredSet,
         "120x90 5bad4a,1f3fba,972bcc,ebb0d6,80ed3f,349d36,deedea,345839,adc9cf,62cdce,3b4"
         "a3c,6f8992,e238df,a5d9ce,028030,89c83d,ad4cc8,bf9dd2,5f8c8a,4d8c51,037cc9,99aec3"
         ",49cca0,3470d8,22cc10,232ac5,046062,39b9cb,5e3186,d72bca,5bc7cb,7d7593,504559,99"
         "2da3,c3d449,ef6de1,4b3666,c8ce89,a072c8,42de52,f2a2e9,9dab67,1d2720,5833b7,06d79"
         "2,d9abab,32d26d,ad2fbe,cda7be,26ad9a,6e437e,e39fe3,42bb41,319cd6,f185c0,9eaad3,0"
         "4dca9, 4fb9194da2134d2e"},
        // enough distinct colours that the sort and the median cut run in parts
        {"noise one pixel per drill, 300 x 240",
         [] { return noise(300, 240, 9); },
         750,
         600,
         DrillShape::Square,
         test::shippedDmcColours,
         "300x240 835b8b,a37ba7,5a8fb8,b33b4b,253b73,aebf79,5c184e,dbb3cb,53976a,ddd8cb,07"
         "731b,47a72f,9ecf34,9c2462,e55c1f,fdd755,827b30,bcb34c,13477d,466a8e,bb051f,21306"
         "3,dbbe7f,628a28,c7e666,1b9d6b,a64510,a2d6ad,59c7b4,a9e2d8,8e9078,4b3c2a,956f7c,4"
         "06a3a,1e1108,c54989,e8879b,384c5e,d98978,e74967,f3478b,e0e868,72375d,6c3a6e,b0c0"
         "da,14aad0,04c4ca,559392,f29746,68251a, ab46674306976268"},
    };
    for (const Fixture &fixture : fixtures) {
        // All cases share the same two checks, so the name is what tells a failure's case apart.
        SCOPED_TRACE(fixture.name);
        // One request serves both builds below, which leaves the thread count as the only
        // difference between them.
        const DrillGridRequest request{fixture.picture(),
                                       fixture.widthMm,
                                       fixture.heightMm,
                                       fixture.shape,
                                       fixture.colorSet()};
        const DrillGrid single = buildDrillGrid(request, DrillGridOptions{1, {}});
        // The single-threaded result is held against the stored text first, and then serves as the
        // reference for the threaded build. Both are EXPECT checks, so one changed fixture does
        // not hide the others.
        EXPECT_EQ(digestOf(single), fixture.expected);
        // a fixed count: 0 takes only the free cores, one on a busy machine
        EXPECT_EQ(buildDrillGrid(request, DrillGridOptions{8, {}}), single);
    }
}

} // namespace
} // namespace dazz
