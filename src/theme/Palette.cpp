/*
 * Turns a scheme or a hand-written list of colours into exactly as many colours as a map has
 * classes. The tables hold rows of hex text; paletteColors picks the row for the class count, and
 * where none fits it passes the nearest to spreadInLab, which mixes neighbours in CIE Lab.
 * interpolatedColors takes that same path for colours given by hand, once rgbOf has read them.
 * Positions along a row are kept in integers and roots are computed by hand, so that the same
 * input gives the same text on different builds. Nothing here changes after start-up: the tables
 * are constants and the functions keep no state.
 */
#include "theme/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "diag/Failure.h"
#include "text/Ascii.h"
#include "text/CssColor.h"

namespace quillmap {
namespace {

// The colour schemes of ColorBrewer 2.0 (colorbrewer2.org), by Cynthia
// Brewer, Mark Harrower and The Pennsylvania State University, under the
// Apache-Style Software License for ColorBrewer software and ColorBrewer
// Color Schemes (Apache License 2.0): "This product includes color
// specifications and designs developed by Cynthia Brewer
// (http://colorbrewer.org/)."
constexpr std::string_view kYlGn[] = {
    "f7fcb9 addd8e 31a354",
    "ffffcc c2e699 78c679 238443",
    "ffffcc c2e699 78c679 31a354 006837",
    "ffffcc d9f0a3 addd8e 78c679 31a354 006837",
    "ffffcc d9f0a3 addd8e 78c679 41ab5d 238443 005a32",
    "ffffe5 f7fcb9 d9f0a3 addd8e 78c679 41ab5d 238443 005a32",
    "ffffe5 f7fcb9 d9f0a3 addd8e 78c679 41ab5d 238443 006837 004529",
};
// Sequential tables have seven rows, for three to nine classes. paletteColors finds a row by its
// index, the class count minus 3, so the rows must stay in this order without a gap.
constexpr std::string_view kYlGnBu[] = {
    "edf8b1 7fcdbb 2c7fb8",
    "ffffcc a1dab4 41b6c4 225ea8",
    "ffffcc a1dab4 41b6c4 2c7fb8 253494",
    "ffffcc c7e9b4 7fcdbb 41b6c4 2c7fb8 253494",
    "ffffcc c7e9b4 7fcdbb 41b6c4 1d91c0 225ea8 0c2c84",
    "ffffd9 edf8b1 c7e9b4 7fcdbb 41b6c4 1d91c0 225ea8 0c2c84",
    "ffffd9 edf8b1 c7e9b4 7fcdbb 41b6c4 1d91c0 225ea8 253494 081d58",
};
constexpr std::string_view kGnBu[] = {
    "e0f3db a8ddb5 43a2ca",
    "f0f9e8 bae4bc 7bccc4 2b8cbe",
    "f0f9e8 bae4bc 7bccc4 43a2ca 0868ac",
    "f0f9e8 ccebc5 a8ddb5 7bccc4 43a2ca 0868ac",
    "f0f9e8 ccebc5 a8ddb5 7bccc4 4eb3d3 2b8cbe 08589e",
    "f7fcf0 e0f3db ccebc5 a8ddb5 7bccc4 4eb3d3 2b8cbe 08589e",
    "f7fcf0 e0f3db ccebc5 a8ddb5 7bccc4 4eb3d3 2b8cbe 0868ac 084081",
};
constexpr std::string_view kBuGn[] = {
    "e5f5f9 99d8c9 2ca25f",
    "edf8fb b2e2e2 66c2a4 238b45",
    "edf8fb b2e2e2 66c2a4 2ca25f 006d2c",
    "edf8fb ccece6 99d8c9 66c2a4 2ca25f 006d2c",
    "edf8fb ccece6 99d8c9 66c2a4 41ae76 238b45 005824",
    "f7fcfd e5f5f9 ccece6 99d8c9 66c2a4 41ae76 238b45 005824",
    "f7fcfd e5f5f9 ccece6 99d8c9 66c2a4 41ae76 238b45 006d2c 00441b",
};
constexpr std::string_view kPuBuGn[] = {
    "ece2f0 a6bddb 1c9099",
    "f6eff7 bdc9e1 67a9cf 02818a",
    "f6eff7 bdc9e1 67a9cf 1c9099 016c59",
    "f6eff7 d0d1e6 a6bddb 67a9cf 1c9099 016c59",
    "f6eff7 d0d1e6 a6bddb 67a9cf 3690c0 02818a 016450",
    "fff7fb ece2f0 d0d1e6 a6bddb 67a9cf 3690c0 02818a 016450",
    "fff7fb ece2f0 d0d1e6 a6bddb 67a9cf 3690c0 02818a 016c59 014636",
};
constexpr std::string_view kPuBu[] = {
    "ece7f2 a6bddb 2b8cbe",
    "f1eef6 bdc9e1 74a9cf 0570b0",
    "f1eef6 bdc9e1 74a9cf 2b8cbe 045a8d",
    "f1eef6 d0d1e6 a6bddb 74a9cf 2b8cbe 045a8d",
    "f1eef6 d0d1e6 a6bddb 74a9cf 3690c0 0570b0 034e7b",
    "fff7fb ece7f2 d0d1e6 a6bddb 74a9cf 3690c0 0570b0 034e7b",
    "fff7fb ece7f2 d0d1e6 a6bddb 74a9cf 3690c0 0570b0 045a8d 023858",
};
constexpr std::string_view kBuPu[] = {
    "e0ecf4 9ebcda 8856a7",
    "edf8fb b3cde3 8c96c6 88419d",
    "edf8fb b3cde3 8c96c6 8856a7 810f7c",
    "edf8fb bfd3e6 9ebcda 8c96c6 8856a7 810f7c",
    "edf8fb bfd3e6 9ebcda 8c96c6 8c6bb1 88419d 6e016b",
    "f7fcfd e0ecf4 bfd3e6 9ebcda 8c96c6 8c6bb1 88419d 6e016b",
    "f7fcfd e0ecf4 bfd3e6 9ebcda 8c96c6 8c6bb1 88419d 810f7c 4d004b",
};
constexpr std::string_view kRdPu[] = {
    "fde0dd fa9fb5 c51b8a",
    "feebe2 fbb4b9 f768a1 ae017e",
    "feebe2 fbb4b9 f768a1 c51b8a 7a0177",
    "feebe2 fcc5c0 fa9fb5 f768a1 c51b8a 7a0177",
    "feebe2 fcc5c0 fa9fb5 f768a1 dd3497 ae017e 7a0177",
    "fff7f3 fde0dd fcc5c0 fa9fb5 f768a1 dd3497 ae017e 7a0177",
    "fff7f3 fde0dd fcc5c0 fa9fb5 f768a1 dd3497 ae017e 7a0177 49006a",
};
constexpr std::string_view kPuRd[] = {
    "e7e1ef c994c7 dd1c77",
    "f1eef6 d7b5d8 df65b0 ce1256",
    "f1eef6 d7b5d8 df65b0 dd1c77 980043",
    "f1eef6 d4b9da c994c7 df65b0 dd1c77 980043",
    "f1eef6 d4b9da c994c7 df65b0 e7298a ce1256 91003f",
    "f7f4f9 e7e1ef d4b9da c994c7 df65b0 e7298a ce1256 91003f",
    "f7f4f9 e7e1ef d4b9da c994c7 df65b0 e7298a ce1256 980043 67001f",
};
constexpr std::string_view kOrRd[] = {
    "fee8c8 fdbb84 e34a33",
    "fef0d9 fdcc8a fc8d59 d7301f",
    "fef0d9 fdcc8a fc8d59 e34a33 b30000",
    "fef0d9 fdd49e fdbb84 fc8d59 e34a33 b30000",
    "fef0d9 fdd49e fdbb84 fc8d59 ef6548 d7301f 990000",
    "fff7ec fee8c8 fdd49e fdbb84 fc8d59 ef6548 d7301f 990000",
    "fff7ec fee8c8 fdd49e fdbb84 fc8d59 ef6548 d7301f b30000 7f0000",
};
constexpr std::string_view kYlOrRd[] = {
    "ffeda0 feb24c f03b20",
    "ffffb2 fecc5c fd8d3c e31a1c",
    "ffffb2 fecc5c fd8d3c f03b20 bd0026",
    "ffffb2 fed976 feb24c fd8d3c f03b20 bd0026",
    "ffffb2 fed976 feb24c fd8d3c fc4e2a e31a1c b10026",
    "ffffcc ffeda0 fed976 feb24c fd8d3c fc4e2a e31a1c b10026",
    "ffffcc ffeda0 fed976 feb24c fd8d3c fc4e2a e31a1c bd0026 800026",
};
constexpr std::string_view kYlOrBr[] = {
    "fff7bc fec44f d95f0e",
    "ffffd4 fed98e fe9929 cc4c02",
    "ffffd4 fed98e fe9929 d95f0e 993404",
    "ffffd4 fee391 fec44f fe9929 d95f0e 993404",
    "ffffd4 fee391 fec44f fe9929 ec7014 cc4c02 8c2d04",
    "ffffe5 fff7bc fee391 fec44f fe9929 ec7014 cc4c02 8c2d04",
    "ffffe5 fff7bc fee391 fec44f fe9929 ec7014 cc4c02 993404 662506",
};
constexpr std::string_view kPurples[] = {
    "efedf5 bcbddc 756bb1",
    "f2f0f7 cbc9e2 9e9ac8 6a51a3",
    "f2f0f7 cbc9e2 9e9ac8 756bb1 54278f",
    "f2f0f7 dadaeb bcbddc 9e9ac8 756bb1 54278f",
    "f2f0f7 dadaeb bcbddc 9e9ac8 807dba 6a51a3 4a1486",
    "fcfbfd efedf5 dadaeb bcbddc 9e9ac8 807dba 6a51a3 4a1486",
    "fcfbfd efedf5 dadaeb bcbddc 9e9ac8 807dba 6a51a3 54278f 3f007d",
};
constexpr std::string_view kBlues[] = {
    "deebf7 9ecae1 3182bd",
    "eff3ff bdd7e7 6baed6 2171b5",
    "eff3ff bdd7e7 6baed6 3182bd 08519c",
    "eff3ff c6dbef 9ecae1 6baed6 3182bd 08519c",
    "eff3ff c6dbef 9ecae1 6baed6 4292c6 2171b5 084594",
    "f7fbff deebf7 c6dbef 9ecae1 6baed6 4292c6 2171b5 084594",
    "f7fbff deebf7 c6dbef 9ecae1 6baed6 4292c6 2171b5 08519c 08306b",
};
constexpr std::string_view kGreens[] = {
    "e5f5e0 a1d99b 31a354",
    "edf8e9 bae4b3 74c476 238b45",
    "edf8e9 bae4b3 74c476 31a354 006d2c",
    "edf8e9 c7e9c0 a1d99b 74c476 31a354 006d2c",
    "edf8e9 c7e9c0 a1d99b 74c476 41ab5d 238b45 005a32",
    "f7fcf5 e5f5e0 c7e9c0 a1d99b 74c476 41ab5d 238b45 005a32",
    "f7fcf5 e5f5e0 c7e9c0 a1d99b 74c476 41ab5d 238b45 006d2c 00441b",
};
constexpr std::string_view kOranges[] = {
    "fee6ce fdae6b e6550d",
    "feedde fdbe85 fd8d3c d94701",
    "feedde fdbe85 fd8d3c e6550d a63603",
    "feedde fdd0a2 fdae6b fd8d3c e6550d a63603",
    "feedde fdd0a2 fdae6b fd8d3c f16913 d94801 8c2d04",
    "fff5eb fee6ce fdd0a2 fdae6b fd8d3c f16913 d94801 8c2d04",
    "fff5eb fee6ce fdd0a2 fdae6b fd8d3c f16913 d94801 a63603 7f2704",
};
constexpr std::string_view kReds[] = {
    "fee0d2 fc9272 de2d26",
    "fee5d9 fcae91 fb6a4a cb181d",
    "fee5d9 fcae91 fb6a4a de2d26 a50f15",
    "fee5d9 fcbba1 fc9272 fb6a4a de2d26 a50f15",
    "fee5d9 fcbba1 fc9272 fb6a4a ef3b2c cb181d 99000d",
    "fff5f0 fee0d2 fcbba1 fc9272 fb6a4a ef3b2c cb181d 99000d",
    "fff5f0 fee0d2 fcbba1 fc9272 fb6a4a ef3b2c cb181d a50f15 67000d",
};
constexpr std::string_view kGreys[] = {
    "f0f0f0 bdbdbd 636363",
    "f7f7f7 cccccc 969696 525252",
    "f7f7f7 cccccc 969696 636363 252525",
    "f7f7f7 d9d9d9 bdbdbd 969696 636363 252525",
    "f7f7f7 d9d9d9 bdbdbd 969696 737373 525252 252525",
    "ffffff f0f0f0 d9d9d9 bdbdbd 969696 737373 525252 252525",
    "ffffff f0f0f0 d9d9d9 bdbdbd 969696 737373 525252 252525 000000",
};
// Diverging tables have nine rows, for three to eleven classes. A row with an odd count has a
// neutral colour in the middle; one with an even count leaves it out, so that both halves keep the
// same number of colours.
constexpr std::string_view kPuOr[] = {
    "f1a340 f7f7f7 998ec3",
    "e66101 fdb863 b2abd2 5e3c99",
    "e66101 fdb863 f7f7f7 b2abd2 5e3c99",
    "b35806 f1a340 fee0b6 d8daeb 998ec3 542788",
    "b35806 f1a340 fee0b6 f7f7f7 d8daeb 998ec3 542788",
    "b35806 e08214 fdb863 fee0b6 d8daeb b2abd2 8073ac 542788",
    "b35806 e08214 fdb863 fee0b6 f7f7f7 d8daeb b2abd2 8073ac 542788",
    "7f3b08 b35806 e08214 fdb863 fee0b6 d8daeb b2abd2 8073ac 542788 2d004b",
    "7f3b08 b35806 e08214 fdb863 fee0b6 f7f7f7 d8daeb b2abd2 8073ac 542788 2d004b",
};
constexpr std::string_view kBrBG[] = {
    "d8b365 f5f5f5 5ab4ac",
    "a6611a dfc27d 80cdc1 018571",
    "a6611a dfc27d f5f5f5 80cdc1 018571",
    "8c510a d8b365 f6e8c3 c7eae5 5ab4ac 01665e",
    "8c510a d8b365 f6e8c3 f5f5f5 c7eae5 5ab4ac 01665e",
    "8c510a bf812d dfc27d f6e8c3 c7eae5 80cdc1 35978f 01665e",
    "8c510a bf812d dfc27d f6e8c3 f5f5f5 c7eae5 80cdc1 35978f 01665e",
    "543005 8c510a bf812d dfc27d f6e8c3 c7eae5 80cdc1 35978f 01665e 003c30",
    "543005 8c510a bf812d dfc27d f6e8c3 f5f5f5 c7eae5 80cdc1 35978f 01665e 003c30",
};
constexpr std::string_view kPRGn[] = {
    "af8dc3 f7f7f7 7fbf7b",
    "7b3294 c2a5cf a6dba0 008837",
    "7b3294 c2a5cf f7f7f7 a6dba0 008837",
    "762a83 af8dc3 e7d4e8 d9f0d3 7fbf7b 1b7837",
    "762a83 af8dc3 e7d4e8 f7f7f7 d9f0d3 7fbf7b 1b7837",
    "762a83 9970ab c2a5cf e7d4e8 d9f0d3 a6dba0 5aae61 1b7837",
    "762a83 9970ab c2a5cf e7d4e8 f7f7f7 d9f0d3 a6dba0 5aae61 1b7837",
    "40004b 762a83 9970ab c2a5cf e7d4e8 d9f0d3 a6dba0 5aae61 1b7837 00441b",
    "40004b 762a83 9970ab c2a5cf e7d4e8 f7f7f7 d9f0d3 a6dba0 5aae61 1b7837 00441b",
};
constexpr std::string_view kPiYG[] = {
    "e9a3c9 f7f7f7 a1d76a",
    "d01c8b f1b6da b8e186 4dac26",
    "d01c8b f1b6da f7f7f7 b8e186 4dac26",
    "c51b7d e9a3c9 fde0ef e6f5d0 a1d76a 4d9221",
    "c51b7d e9a3c9 fde0ef f7f7f7 e6f5d0 a1d76a 4d9221",
    "c51b7d de77ae f1b6da fde0ef e6f5d0 b8e186 7fbc41 4d9221",
    "c51b7d de77ae f1b6da fde0ef f7f7f7 e6f5d0 b8e186 7fbc41 4d9221",
    "8e0152 c51b7d de77ae f1b6da fde0ef e6f5d0 b8e186 7fbc41 4d9221 276419",
    "8e0152 c51b7d de77ae f1b6da fde0ef f7f7f7 e6f5d0 b8e186 7fbc41 4d9221 276419",
};
constexpr std::string_view kRdBu[] = {
    "ef8a62 f7f7f7 67a9cf",
    "ca0020 f4a582 92c5de 0571b0",
    "ca0020 f4a582 f7f7f7 92c5de 0571b0",
    "b2182b ef8a62 fddbc7 d1e5f0 67a9cf 2166ac",
    "b2182b ef8a62 fddbc7 f7f7f7 d1e5f0 67a9cf 2166ac",
    "b2182b d6604d f4a582 fddbc7 d1e5f0 92c5de 4393c3 2166ac",
    "b2182b d6604d f4a582 fddbc7 f7f7f7 d1e5f0 92c5de 4393c3 2166ac",
    "67001f b2182b d6604d f4a582 fddbc7 d1e5f0 92c5de 4393c3 2166ac 053061",
    "67001f b2182b d6604d f4a582 fddbc7 f7f7f7 d1e5f0 92c5de 4393c3 2166ac 053061",
};
constexpr std::string_view kRdGy[] = {
    "ef8a62 ffffff 999999",
    "ca0020 f4a582 bababa 404040",
    "ca0020 f4a582 ffffff bababa 404040",
    "b2182b ef8a62 fddbc7 e0e0e0 999999 4d4d4d",
    "b2182b ef8a62 fddbc7 ffffff e0e0e0 999999 4d4d4d",
    "b2182b d6604d f4a582 fddbc7 e0e0e0 bababa 878787 4d4d4d",
    "b2182b d6604d f4a582 fddbc7 ffffff e0e0e0 bababa 878787 4d4d4d",
    "67001f b2182b d6604d f4a582 fddbc7 e0e0e0 bababa 878787 4d4d4d 1a1a1a",
    "67001f b2182b d6604d f4a582 fddbc7 ffffff e0e0e0 bababa 878787 4d4d4d 1a1a1a",
};
constexpr std::string_view kRdYlBu[] = {
    "fc8d59 ffffbf 91bfdb",
    "d7191c fdae61 abd9e9 2c7bb6",
    "d7191c fdae61 ffffbf abd9e9 2c7bb6",
    "d73027 fc8d59 fee090 e0f3f8 91bfdb 4575b4",
    "d73027 fc8d59 fee090 ffffbf e0f3f8 91bfdb 4575b4",
    "d73027 f46d43 fdae61 fee090 e0f3f8 abd9e9 74add1 4575b4",
    "d73027 f46d43 fdae61 fee090 ffffbf e0f3f8 abd9e9 74add1 4575b4",
    "a50026 d73027 f46d43 fdae61 fee090 e0f3f8 abd9e9 74add1 4575b4 313695",
    "a50026 d73027 f46d43 fdae61 fee090 ffffbf e0f3f8 abd9e9 74add1 4575b4 313695",
};
constexpr std::string_view kSpectral[] = {
    "fc8d59 ffffbf 99d594",
    "d7191c fdae61 abdda4 2b83ba",
    "d7191c fdae61 ffffbf abdda4 2b83ba",
    "d53e4f fc8d59 fee08b e6f598 99d594 3288bd",
    "d53e4f fc8d59 fee08b ffffbf e6f598 99d594 3288bd",
    "d53e4f f46d43 fdae61 fee08b e6f598 abdda4 66c2a5 3288bd",
    "d53e4f f46d43 fdae61 fee08b ffffbf e6f598 abdda4 66c2a5 3288bd",
    "9e0142 d53e4f f46d43 fdae61 fee08b e6f598 abdda4 66c2a5 3288bd 5e4fa2",
    "9e0142 d53e4f f46d43 fdae61 fee08b ffffbf e6f598 abdda4 66c2a5 3288bd 5e4fa2",
};
constexpr std::string_view kRdYlGn[] = {
    "fc8d59 ffffbf 91cf60",
    "d7191c fdae61 a6d96a 1a9641",
    "d7191c fdae61 ffffbf a6d96a 1a9641",
    "d73027 fc8d59 fee08b d9ef8b 91cf60 1a9850",
    "d73027 fc8d59 fee08b ffffbf d9ef8b 91cf60 1a9850",
    "d73027 f46d43 fdae61 fee08b d9ef8b a6d96a 66bd63 1a9850",
    "d73027 f46d43 fdae61 fee08b ffffbf d9ef8b a6d96a 66bd63 1a9850",
    "a50026 d73027 f46d43 fdae61 fee08b d9ef8b a6d96a 66bd63 1a9850 006837",
    "a50026 d73027 f46d43 fdae61 fee08b ffffbf d9ef8b a6d96a 66bd63 1a9850 006837",
};
// Qualitative tables have a single row, and its length is the number of distinct colours the
// scheme can give. The order matters, since a map with few classes takes colours from the front.
constexpr std::string_view kAccent[] = {
    "7fc97f beaed4 fdc086 ffff99 386cb0 f0027f bf5b17 666666",
};
constexpr std::string_view kDark2[] = {
    "1b9e77 d95f02 7570b3 e7298a 66a61e e6ab02 a6761d 666666",
};
constexpr std::string_view kPaired[] = {
    "a6cee3 1f78b4 b2df8a 33a02c fb9a99 e31a1c fdbf6f ff7f00 cab2d6 6a3d9a ffff99 b15928",
};
constexpr std::string_view kPastel1[] = {
    "fbb4ae b3cde3 ccebc5 decbe4 fed9a6 ffffcc e5d8bd fddaec f2f2f2",
};
constexpr std::string_view kPastel2[] = {
    "b3e2cd fdcdac cbd5e8 f4cae4 e6f5c9 fff2ae f1e2cc cccccc",
};
constexpr std::string_view kSet1[] = {
    "e41a1c 377eb8 4daf4a 984ea3 ff7f00 ffff33 a65628 f781bf 999999",
};
constexpr std::string_view kSet2[] = {
    "66c2a5 fc8d62 8da0cb e78ac3 a6d854 ffd92f e5c494 b3b3b3",
};
constexpr std::string_view kSet3[] = {
    "8dd3c7 ffffb3 bebada fb8072 80b1d3 fdb462 b3de69 fccde5 d9d9d9 bc80bd ccebc5 ffed6f",
};

// The kind decides how the rows are read: by class count for sequential and diverging schemes, as
// one list for qualitative ones. It must therefore match the shape of the table named beside it.
// Pointers to these entries are handed out by findPalette, and they stay valid because the array
// is static.
constexpr PaletteScheme kSchemes[] = {
    {"YlGn", PaletteKind::Sequential, kYlGn},
    {"YlGnBu", PaletteKind::Sequential, kYlGnBu},
    {"GnBu", PaletteKind::Sequential, kGnBu},
    {"BuGn", PaletteKind::Sequential, kBuGn},
    {"PuBuGn", PaletteKind::Sequential, kPuBuGn},
    {"PuBu", PaletteKind::Sequential, kPuBu},
    {"BuPu", PaletteKind::Sequential, kBuPu},
    {"RdPu", PaletteKind::Sequential, kRdPu},
    {"PuRd", PaletteKind::Sequential, kPuRd},
    {"OrRd", PaletteKind::Sequential, kOrRd},
    {"YlOrRd", PaletteKind::Sequential, kYlOrRd},
    {"YlOrBr", PaletteKind::Sequential, kYlOrBr},
    {"Purples", PaletteKind::Sequential, kPurples},
    {"Blues", PaletteKind::Sequential, kBlues},
    {"Greens", PaletteKind::Sequential, kGreens},
    {"Oranges", PaletteKind::Sequential, kOranges},
    {"Reds", PaletteKind::Sequential, kReds},
    {"Greys", PaletteKind::Sequential, kGreys},
    {"PuOr", PaletteKind::Diverging, kPuOr},
    {"BrBG", PaletteKind::Diverging, kBrBG},
    {"PRGn", PaletteKind::Diverging, kPRGn},
    {"PiYG", PaletteKind::Diverging, kPiYG},
    {"RdBu", PaletteKind::Diverging, kRdBu},
    {"RdGy", PaletteKind::Diverging, kRdGy},
    {"RdYlBu", PaletteKind::Diverging, kRdYlBu},
    {"Spectral", PaletteKind::Diverging, kSpectral},
    {"RdYlGn", PaletteKind::Diverging, kRdYlGn},
    {"Accent", PaletteKind::Qualitative, kAccent},
    {"Dark2", PaletteKind::Qualitative, kDark2},
    {"Paired", PaletteKind::Qualitative, kPaired},
    {"Pastel1", PaletteKind::Qualitative, kPastel1},
    {"Pastel2", PaletteKind::Qualitative, kPastel2},
    {"Set1", PaletteKind::Qualitative, kSet1},
    {"Set2", PaletteKind::Qualitative, kSet2},
    {"Set3", PaletteKind::Qualitative, kSet3},
};

// Channels run from 0 to 255. hexText uses them as indexes into its digits without a check, so
// whatever builds an Rgb has to keep to that range.
struct Rgb {
  int r, g, b;
};

// Does no checking: the argument must already be a hex digit, which holds for the tables and for
// text that rgbOf has tested. In ASCII the digits come before the letters, so one comparison tells
// them apart; 'B' becomes 'b' - 'a' + 10 = 11.
int hexDigit(char c) { return c <= '9' ? c - '0' : text::toLowerAscii(c) - 'a' + 10; }

// Reads a table row by position alone, so each colour must be six digits with exactly one blank
// between two of them.
std::vector<Rgb> rowColors(std::string_view row) {
  std::vector<Rgb> colors;
  // Seven is six digits plus the blank. The test asks only for the six digits, because the last
  // colour has no blank after it: a three-colour row has 20 characters, and the start at 14 still
  // fits since 14 + 6 = 20.
  for (std::size_t i = 0; i + 6 <= row.size(); i += 7) {
    // Two digits make one channel: "f7" is 15 * 16 + 7 = 247.
    auto channel = [&](std::size_t at) { return hexDigit(row[i + at]) * 16 + hexDigit(row[i + at + 1]); };
    colors.push_back({channel(0), channel(2), channel(4)});
  }
  return colors;
}

// The reverse of rowColors for one colour. Digits come out in lower case, as in the tables, so a
// table colour that is not mixed returns as the same text after '#'.
std::string hexText(Rgb color) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int channel : {color.r, color.g, color.b}) {
    // The high four bits, then the low four: 247 gives 15 and 7, hence "f7".
    text += kDigits[channel >> 4];
    text += kDigits[channel & 15];
  }
  return text;
}

// The n-th root of x >= 0 by Newton's method from a power of two: only
// + - * / and exact scaling, so every platform gets the same bits, and the
// same colours.
double root(double x, int n) {
  // Written as a negated test so that NaN also ends here, along with zero and negative numbers.
  if (!(x > 0)) return 0;
  int exponent = 0;
  // Splits x into a fraction from 0.5 up to 1 and a power of two; only the exponent is used. For
  // 0.125 it is -2, since 0.125 = 0.5 * 2^-2.
  std::frexp(x, &exponent);
  // The integer division truncates towards zero. For x below 1 this puts the start above the root
  // and at most at twice its value, from where Newton's steps come down without overshooting. With
  // 0.125 and n = 3, -2 / 3 is 0 and the start is 1.
  double y = std::ldexp(1.0, exponent / n);
  // A fixed count needs no convergence test. From a start this near, 64 steps are far more than a
  // double can use for the roots taken here.
  for (int i = 0; i < 64; ++i) {
    double power = 1;
    // Builds y^(n-1) by n - 1 multiplications, without std::pow, whose last bits may differ
    // between maths libraries.
    for (int k = 1; k < n; ++k) power *= y;
    // Newton's step for y^n = x. For the cube root of 0.125 it goes from 1 to (2 * 1 + 0.125) / 3
    // = 0.708, then to about 0.555, and on towards 0.5.
    y = ((n - 1) * y + x / power) / n;
  }
  return y;
}

// Lightness l runs from 0 for black to 100 for white, while a and b are close to 0 on greys. The
// values stay unrounded, so a mixed colour is rounded just once, in channelOf.
struct Lab {
  double l, a, b;
};

// CIE L*a*b* of an sRGB colour, D65 white.
constexpr double kWhiteX = 0.95047, kWhiteZ = 1.08883;
// Where the cube-root curve of Lab meets its straight part. Both give 6/29 at t = kDelta³: the
// line is kDelta / 3 + 4/29 = 2/29 + 4/29. toLab and toRgb must share this constant to be inverses
// of each other.
constexpr double kDelta = 6.0 / 29;

// Undoes the sRGB transfer curve, from a channel of 0 to 255 to linear light from 0 to 1. The
// matrices in toLab and toRgb hold only for linear light. Channel 10 (0.0392) is still on the
// straight part, 11 (0.0431) is on the power curve.
double linear(int channel) {
  const double c = channel / 255.0;
  // c^2.4 as c² · (c²)^(1/5).
  return c <= 0.04045 ? c / 12.92 : [](double v) { return v * v * root(v * v, 5); }((c + 0.055) / 1.055);
}

// Goes from sRGB through linear light and XYZ to Lab. toRgb undoes these steps in the opposite
// order, so a change to a constant in one needs its match in the other.
Lab toLab(Rgb color) {
  const double r = linear(color.r), g = linear(color.g), b = linear(color.b);
  // Dividing by the white point makes white come out at 1 on each axis: the three factors here add
  // up to 0.95047, which is kWhiteX. Y needs no division, as its factors already add up to 1.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ;
  // The straight part near black avoids the endless slope of a cube root at 0.
  auto f = [](double t) { return t > kDelta * kDelta * kDelta ? root(t, 3) : t / (3 * kDelta * kDelta) + 4.0 / 29; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Applies the sRGB transfer curve, the reverse of linear, and rounds to a whole channel. The
// exponents add up as 1/3 + 1/12 = 5/12 = 1/2.4. A negative c takes the straight branch and so
// never reaches root.
int channelOf(double c) {
  // c^(1/2.4) as c^(1/3) · c^(1/12).
  const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * root(c, 3) * root(c, 12) - 0.055;
  // A mix of two sRGB colours in Lab can lie outside what sRGB can show. Clamping before the
  // scaling keeps the channel within 0 to 255, as hexText needs; 0.5 becomes 127.5 and rounds to
  // 128.
  return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

Rgb toRgb(Lab lab) {
  // Solves the formulas at the end of toLab for the three f values. Lightness gives fy first,
  // because the other two are offsets from it.
  const double fy = (lab.l + 16) / 116;
  const double fx = fy + lab.a / 500;
  const double fz = fy - lab.b / 200;
  // Inverse of f in toLab. It is split at kDelta, not its cube, because t is now the result of f;
  // both branches give kDelta³ there.
  auto inverse = [](double t) { return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29); };
  const double x = inverse(fx) * kWhiteX, y = inverse(fy), z = inverse(fz) * kWhiteZ;
  // The inverse of the matrix in toLab. Results may fall slightly below 0 or above 1, which
  // channelOf absorbs.
  return {channelOf(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
          channelOf(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
          channelOf(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

// `classes` colours at even steps along `row` (position i·(m−1)/(k−1)),
// each between its two neighbours in Lab; the row's own colours where a
// step falls on one.
std::vector<std::string> spreadInLab(const std::vector<Rgb>& row, int classes) {
  std::vector<std::string> result;
  // One class would make den zero below, so it is answered here with the middle colour: of three
  // colours the second, of two also the second. Callers must pass at least one colour and one
  // class.
  if (classes == 1 || row.size() == 1) {
    for (int i = 0; i < classes; ++i) result.push_back(hexText(row[classes == 1 ? row.size() / 2 : 0]));
    return result;
  }
  // Position i is the fraction i * span / den. With 12 classes over 9 colours den is 11 and span
  // 8: class 1 lies at 8/11, between the first two colours, and class 11 at 88/11 = 8, the last
  // colour.
  const int den = classes - 1;
  const int span = static_cast<int>(row.size()) - 1;
  for (int i = 0; i < classes; ++i) {
    const int num = i * span;
    const int lo = num / den;
    const int frac = num % den;
    // A step that lands on a colour copies it, free of any rounding on the way to Lab and back.
    // This also covers the last class, where lo equals span and lo + 1 would be past the end of
    // the row.
    if (frac == 0) {
      result.push_back(hexText(row[static_cast<std::size_t>(lo)]));
      continue;
    }
    // A remainder above zero means the position is before the last colour, so lo + 1 is a valid
    // index.
    const Lab a = toLab(row[static_cast<std::size_t>(lo)]);
    const Lab b = toLab(row[static_cast<std::size_t>(lo + 1)]);
    const double t = static_cast<double>(frac) / den;
    // Each of the three coordinates is mixed by the same share t, 0 for the left neighbour and 1
    // for the right.
    result.push_back(hexText(toRgb({a.l + (b.l - a.l) * t, a.a + (b.a - a.a) * t, a.b + (b.b - a.b) * t})));
  }
  return result;
}

// #rgb, #rrggbb or a named colour as sRGB; none for the others, whose
// colour depends on more than the text (alpha, currentColor) or that
// are not read here (rgb(), hsl()).
std::optional<Rgb> rgbOf(std::string_view color) {
  if (!color.empty() && color.front() == '#') {
    const std::string_view digits = color.substr(1);
    // Must come before the digits are converted, because hexDigit would turn other characters into
    // meaningless numbers.
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return std::nullopt;
    if (digits.size() == 3) {
      // Multiplying by 17 doubles the digit, as CSS defines the short form: in #f80 the 8 becomes
      // 8 * 16 + 8 = 136, the same as #ff8800.
      return Rgb{hexDigit(digits[0]) * 17, hexDigit(digits[1]) * 17, hexDigit(digits[2]) * 17};
    }
    if (digits.size() == 6) {
      auto channel = [&](std::size_t at) { return hexDigit(digits[at]) * 16 + hexDigit(digits[at + 1]); };
      return Rgb{channel(0), channel(2), channel(4)};
    }
    // Other lengths end here, among them the four and eight digits that CSS uses for colours with
    // alpha.
    return std::nullopt;
  }
  if (const std::optional<std::uint32_t> named = text::namedCssColor(color)) {
    // The name's colour is packed as 0xrrggbb: 0xffa500 splits into 255, 165 and 0. The first
    // shift has no mask, so it relies on nothing being set above the low 24 bits.
    return Rgb{static_cast<int>(*named >> 16), static_cast<int>((*named >> 8) & 0xff), static_cast<int>(*named & 0xff)};
  }
  return std::nullopt;
}

}  // namespace

// Colours are all read before any is mixed, so one unreadable entry gives an empty list and not a
// partial one. Fewer classes than colours work too: 3 classes over 5 colours take the first, third
// and fifth.
std::vector<std::string> interpolatedColors(const std::vector<std::string>& colors, int classes) {
  std::vector<Rgb> row;
  for (const std::string& color : colors) {
    const std::optional<Rgb> rgb = rgbOf(text::trimBlanks(color));
    if (!rgb) return {};
    row.push_back(*rgb);
  }
  // Keeps the precondition of spreadInLab, which needs a positive class count.
  if (row.size() < 2 || classes <= 0) return {};
  return spreadInLab(row, classes);
}

// For schemes with a row per class count, the first row has three colours, so the largest count is
// the number of rows plus 2: 7 rows reach 9 classes, 9 rows reach 11. A qualitative scheme is as
// large as its one row, which is parsed to count it.
int PaletteScheme::maxClasses() const {
  if (kind == PaletteKind::Qualitative) return static_cast<int>(rowColors(rows.front()).size());
  return static_cast<int>(rows.size()) + 2;
}

std::span<const PaletteScheme> allPalettes() { return kSchemes; }

// The result points into the static table: it need not be freed, and two lookups of the same
// scheme give the same pointer.
const PaletteScheme* findPalette(std::string_view name) {
  for (const PaletteScheme& scheme : kSchemes) {
    if (text::equalsIgnoringCase(scheme.name, name)) return &scheme;
  }
  return nullptr;
}

// The lookup is dereferenced without a test, so both names must remain in kSchemes. Diverging
// schemes share the sequential default.
const PaletteScheme& defaultPalette(PaletteKind kind) {
  return *findPalette(kind == PaletteKind::Qualitative ? "Set3" : "YlOrRd");
}

// True from the first class that has to reuse a colour: with the 12 colours of Set3, 12 classes
// give false and 13 give true. Other kinds are interpolated instead of repeated.
bool paletteRepeats(const PaletteScheme& scheme, int classes) {
  return scheme.kind == PaletteKind::Qualitative && classes > scheme.maxClasses();
}

std::vector<std::string> paletteColors(const PaletteScheme& scheme, int classes) {
  std::vector<std::string> result;
  // Zero or a negative count gives an empty list; the code below relies on at least one class.
  if (classes <= 0) return result;
  const int largest = scheme.maxClasses();
  if (scheme.kind == PaletteKind::Qualitative) {
    std::vector<Rgb> row = rowColors(scheme.rows.front());
    // The remainder wraps round to the front: with 8 colours the ninth class, i = 8, gets the
    // first colour again.
    for (int i = 0; i < classes; ++i) result.push_back(hexText(row[static_cast<std::size_t>(i % largest)]));
    return result;
  }
  // Spread `classes` colours over a row of `m` by position i·(m−1)/(k−1),
  // in integers so every build gives the same colours.
  const int rowClasses = std::clamp(classes, scheme.minClasses(), largest);
  // Row 0 is for three classes, hence the 3. Five classes read row 2; two are clamped to 3 and
  // read row 0; twelve in a scheme of up to nine are clamped to 9 and read row 6.
  std::vector<Rgb> row = rowColors(scheme.rows[static_cast<std::size_t>(rowClasses - 3)]);
  // A count that has its own row gets the scheme's colours as they stand, without interpolation.
  if (classes == rowClasses) {
    for (const Rgb& color : row) result.push_back(hexText(color));
    return result;
  }
  // Reached only below three classes or above the largest row. Two classes get the first and last
  // colour of the three-class row, one class its middle.
  return spreadInLab(row, classes);
}

// Cuts the text at commas outside parentheses and lets text::cssColorValue judge each piece. Empty
// pieces, such as the one after a trailing comma, are judged like the others.
std::vector<std::string> parseColorList(std::string_view text) {
  std::vector<std::string> colors;
  std::size_t start = 0;
  int depth = 0;
  // The loop runs one step past the last character, so that the end of the text closes the last
  // item as a comma would. This is why text[i] is read only after a test of i.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '(') ++depth;
    if (i < text.size() && text[i] == ')') --depth;
    // In "rgb(1,2,3),red" the first two commas are at depth 1 and stay in the item; the one at
    // index 10 is at depth 0 and ends it.
    if (i == text.size() || (text[i] == ',' && depth <= 0)) {
      std::string_view item = text.substr(start, i - start);
      std::optional<std::string_view> color = text::cssColorValue(item);
      if (!color) throw Failure("'" + std::string(item) + "' is not a CSS colour");
      // Stores a string of its own, so the result does not depend on the caller's text staying
      // alive.
      colors.emplace_back(*color);
      start = i + 1;
    }
  }
  return colors;
}

}  // namespace quillmap
