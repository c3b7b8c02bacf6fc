// Constellation of a direction, from the IAU boundaries of B1875.0, and
// the expanded heading of a catalogue star's name.
#include <cmath>
#include <cstddef>
#include <cstring>
#include "constants.h"
#include "display/display.h"
#include "reduce/reduce.h"

namespace orvik {

// Abbreviation, a blank and the Latin genitive. Cancer appears twice: Can
// (11) and Cnc (22), the one the boundary table uses.
const char *const constel[89] = {
    "And Andromedae",  // 0
    "Ant Antliae",  // 1
    "Aps Apodis",  // 2
    "Aql Aquilae",  // 3
    "Aqr Aquarii",  // 4
    "Ari Arietis",  // 5
    "Ara Arae",  // 6
    "Aur Aurigae",  // 7
    "Boo Bootis",  // 8
    "Cae Caeli",  // 9
    "Cam Camelopardalis",  // 10
    "Can Cancri",  // 11
    "Cap Capricorni",  // 12
    "Car Carinae",  // 13
    "Cas Cassiopeiae",  // 14
    "Cen Centauri",  // 15
    "Cep Cephei",  // 16
    "Cet Ceti",  // 17
    "Cha Chamaeleontis",  // 18
    "Cir Circini",  // 19
    "CMa Canis Majoris",  // 20
    "CMi Canis Minoris",  // 21
    "Cnc Cancri",  // 22
    "Col Columbae",  // 23
    "Com Comae Berenices",  // 24
    "CrA Coronae Austrinae",  // 25
    "CrB Coronae Borealis",  // 26
    "Crt Crateris",  // 27
    "Cru Crucis",  // 28
    "Crv Corvi",  // 29
    "CVn Canum Venaticorum",  // 30
    "Cyg Cygni",  // 31
    "Del Delphini",  // 32
    "Dor Doradus",  // 33
    "Dra Draconis",  // 34
    "Equ Equulei",  // 35
    "Eri Eridani",  // 36
    "For Fornacis",  // 37
    "Gem Geminorum",  // 38
    "Gru Gruis",  // 39
    "Her Herculis",  // 40
    "Hor Horologii",  // 41
    "Hya Hydrae",  // 42
    "Hyi Hydri",  // 43
    "Ind Indi",  // 44
    "Lac Lacertae",  // 45
    "Leo Leonis",  // 46
    "Lep Leporis",  // 47
    "Lib Librae",  // 48
    "LMi Leonis Minoris",  // 49
    "Lup Lupi",  // 50
    "Lyn Lyncis",  // 51
    "Lyr Lyrae",  // 52
    "Men Mensae",  // 53
    "Mic Microscopii",  // 54
    "Mon Monocerotis",  // 55
    "Mus Muscae",  // 56
    "Nor Normae",  // 57
    "Oct Octantis",  // 58
    "Oph Ophiuchi",  // 59
    "Ori Orionis",  // 60
    "Pav Pavonis",  // 61
    "Peg Pegasi",  // 62
    "Per Persei",  // 63
    "Phe Phoenicis",  // 64
    "Pic Pictoris",  // 65
    "PsA Piscis Austrini",  // 66
    "Psc Piscium",  // 67
    "Pup Puppis",  // 68
    "Pyx Pyxidis",  // 69
    "Ret Reticuli",  // 70
    "Scl Sculptoris",  // 71
    "Sco Scorpii",  // 72
    "Sct Scuti",  // 73
    "Ser Serpentis",  // 74
    "Sex Sextantis",  // 75
    "Sge Sagittae",  // 76
    "Sgr Sagittarii",  // 77
    "Tau Tauri",  // 78
    "Tel Telescopii",  // 79
    "TrA Trianguli Australis",  // 80
    "Tri Trianguli",  // 81
    "Tuc Tucanae",  // 82
    "UMa Ursae Majoris",  // 83
    "UMi Ursae Minoris",  // 84
    "Vel Velorum",  // 85
    "Vir Virginis",  // 86
    "Vol Volantis",  // 87
    "Vul Vulpeculae",  // 88
};

// Lower-case names of the Greek letters, in alphabet order.
const char *const greek[24] = {
    "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
    "iota", "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi",
    "rho", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega",
};

// The 357 zones of the IAU constellation boundary search table for the
// equinox B1875.0 (Roman 1987), from data/constellation_bounds_b1875.txt:
// lower and upper right ascension (seconds of time), lower declination
// (arc seconds), index into constel. Ordered by non-increasing lower
// declination; the first zone that holds a position names it.
constexpr std::int32_t bndries[1428] = {
        0, 86400,  316800, 84,  //   0 UMi
    28800, 52200,  311400, 84,  //   1 UMi
    75600, 82800,  310200, 84,  //   2 UMi
    64800, 75600,  309600, 84,  //   3 UMi
        0, 28800,  306000, 16,  //   4 Cep
    33000, 38400,  295200, 10,  //   5 Cam
        0, 18000,  288000, 16,  //   6 Cep
    38400, 52200,  288000, 10,  //   7 Cam
    63000, 64800,  288000, 84,  //   8 UMi
    72600, 75600,  288000, 34,  //   9 Dra
        0, 12630,  277200, 16,  //  10 Cep
    41400, 48900,  277200, 10,  //  11 Cam
    59520, 63000,  270000, 84,  //  12 UMi
    72600, 74400,  270000, 16,  //  13 Cep
    28680, 33000,  264600, 10,  //  14 Cam
    33000, 40800,  264600, 34,  //  15 Dra
    46800, 59520,  252000, 84,  //  16 UMi
    11160, 12300,  244800, 14,  //  17 Cas
    73500, 74400,  241200, 34,  //  18 Dra
    40800, 43200,  239400, 34,  //  19 Dra
        0,  1200,  237600, 16,  //  20 Cep
    50400, 56400,  237600, 84,  //  21 UMi
    84900, 86400,  237600, 16,  //  22 Cep
    43200, 48600,  230400, 34,  //  23 Dra
    48600, 51900,  226800, 34,  //  24 Dra
    83400, 84900,  226800, 16,  //  25 Cep
    21960, 25200,  223200, 10,  //  26 Cam
    72000, 73500,  221400, 34,  //  27 Dra
    73932, 74160,  219300, 16,  //  28 Cep
    25200, 28680,  216000, 10,  //  29 Cam
    28680, 30300,  216000, 83,  //  30 UMa
    71160, 72000,  214200, 34,  //  31 Dra
    72000, 73932,  214200, 16,  //  32 Cep
    82320, 83400,  212700, 16,  //  33 Cep
        0,  8760,  210600, 14,  //  34 Cas
    69900, 71160,  208800, 34,  //  35 Dra
     6120,  6870,  207000, 14,  //  36 Cas
     8760, 11160,  205200, 14,  //  37 Cas
    11160, 11400,  205200, 10,  //  38 Cam
    80340, 82320,  202500, 16,  //  39 Cep
    18000, 21960,  201600, 10,  //  40 Cam
    50520, 51900,  199800, 83,  //  41 UMa
    51900, 69900,  199800, 34,  //  42 Dra
    11400, 12000,  198000, 10,  //  43 Cam
    79680, 80340,  198000, 16,  //  44 Cep
    74160, 79080,  197400, 16,  //  45 Cep
        0,  6120,  194400, 14,  //  46 Cas
    21960, 23400,  194400, 51,  //  47 Lyn
    43500, 48600,  190800, 83,  //  48 UMa
    54900, 56700,  190800, 34,  //  49 Dra
    79080, 79680,  189900, 16,  //  50 Cep
    12000, 18000,  189000, 10,  //  51 Cam
    82320, 84000,  189000, 14,  //  52 Cas
    56700, 61200,  185400, 34,  //  53 Dra
     7350,  9060,  181800, 63,  //  54 Per
    61200, 65640,  181800, 34,  //  55 Dra
        0,  4920,  180000, 14,  //  56 Cas
     4920,  6000,  180000, 63,  //  57 Per
    23400, 24480,  180000, 51,  //  58 Lyn
    84000, 86400,  180000, 14,  //  59 Cas
    48600, 50520,  174600, 83,  //  60 UMa
        0,  4020,  172800, 14,  //  61 Cas
    84900, 86400,  172800, 14,  //  62 Cas
    65430, 65640,  171000, 40,  //  63 Her
    65640, 68700,  171000, 34,  //  64 Dra
    68700, 69000,  171000, 31,  //  65 Cyg
     6000,  7350,  169200, 63,  //  66 Per
    30300, 33000,  169200, 83,  //  67 UMa
      600,  3120,  165600, 14,  //  68 Cas
    43200, 43500,  162000, 83,  //  69 UMa
    24480, 26520,  160200, 51,  //  70 Lyn
    78870, 79080,  158400, 31,  //  71 Cyg
    78750, 78870,  157500, 31,  //  72 Cyg
    69000, 69840,  156600, 31,  //  73 Cyg
    33000, 36600,  151200, 83,  //  74 UMa
    36600, 38820,  144000, 83,  //  75 UMa
    55560, 56700,  144000,  8,  //  76 Boo
    56700, 58800,  144000, 40,  //  77 Her
    33300, 34500,  143100, 51,  //  78 Lyn
        0,  9060,  132300,  0,  //  79 And
     9060,  9240,  132300, 63,  //  80 Per
    69690, 69840,  131400, 52,  //  81 Lyr
    16200, 16890,  129600, 63,  //  82 Per
    78240, 78750,  129600, 31,  //  83 Cyg
    78750, 79200,  129600, 45,  //  84 Lac
    23520, 26520,  127800,  7,  //  85 Aur
    26520, 27900,  127800, 51,  //  86 Lyn
        0,  7200,  126000,  0,  //  87 And
    79200, 82140,  126000, 45,  //  88 Lac
    82140, 82320,  124200, 45,  //  89 Lac
    82320, 84600,  124200,  0,  //  90 And
     9240,  9780,  122400, 63,  //  91 Per
    38820, 39600,  122400, 83,  //  92 UMa
    43200, 44400,  122400, 30,  //  93 CVn
    27900, 33300,  120600, 51,  //  94 Lyn
    33300, 35580,  120600, 49,  //  95 LMi
     2580,  5070,  118800,  0,  //  96 And
    54660, 55560,  118800,  8,  //  97 Boo
    84600, 85500,  115500,  0,  //  98 And
    44400, 47700,  115200, 30,  //  99 CVn
    85500, 86400,  112800,  0,  // 100 And
    50250, 50520,  110700, 30,  // 101 CVn
     8700,  9780,  110400, 81,  // 102 Tri
     9780, 16200,  110400, 63,  // 103 Per
    16200, 17100,  108000,  7,  // 104 Aur
    65430, 69690,  108000, 52,  // 105 Lyr
    39600, 43200,  104400, 83,  // 106 UMa
    70800, 75300,  104400, 31,  // 107 Cyg
    17100, 21180,  102600,  7,  // 108 Aur
    35580, 37800,  102600, 49,  // 109 LMi
    47700, 50250,  102600, 30,  // 110 CVn
        0,   240,  100800,  0,  // 111 And
     5070,  6000,  100800, 81,  // 112 Tri
    21180, 23520,  100800,  7,  // 113 Aur
    28380, 28800,  100800, 38,  // 114 Gem
    75300, 78240,  100800, 31,  // 115 Cyg
    69330, 70800,   99000, 31,  // 116 Cyg
     6900,  8700,   98100, 81,  // 117 Tri
    58200, 58800,   97200, 26,  // 118 CrB
    54300, 54660,   93600,  8,  // 119 Boo
    54660, 58200,   93600, 26,  // 120 CrB
    66120, 67920,   93600, 52,  // 121 Lyr
    38700, 39600,   91800, 49,  // 122 LMi
    67920, 69330,   91800, 52,  // 123 Lyr
     6000,  6900,   90000, 81,  // 124 Tri
     2580,  3060,   85500, 67,  // 125 Psc
    37800, 38700,   84600, 49,  // 126 LMi
    76500, 77100,   84600, 88,  // 127 Vul
    20520, 21180,   82200, 78,  // 128 Tau
      240,   510,   79200,  0,  // 129 And
    57300, 57720,   79200, 74,  // 130 Ser
    21180, 22380,   77400, 38,  // 131 Gem
    71400, 72900,   76500, 88,  // 132 Vul
    67920, 69300,   75900, 88,  // 133 Vul
      510,  3060,   75600,  0,  // 134 And
    72900, 74040,   73800, 88,  // 135 Vul
    28110, 28380,   72000, 38,  // 136 Gem
    74040, 76500,   70200, 88,  // 137 Vul
    69300, 71400,   69000, 88,  // 138 Vul
    11820, 12120,   68400,  5,  // 139 Ari
    67920, 68400,   66600, 76,  // 140 Sge
    20520, 20760,   64800, 60,  // 141 Ori
    22380, 22710,   63000, 38,  // 142 Gem
    68400, 71400,   58200, 76,  // 143 Sge
    17880, 19200,   57600, 78,  // 144 Tau
    57300, 57900,   57600, 40,  // 145 Her
    71400, 72900,   56700, 76,  // 146 Sge
    16620, 17880,   55800, 78,  // 147 Tau
    19200, 20160,   55800, 78,  // 148 Tau
    46200, 48600,   54000, 24,  // 149 Com
    62100, 65700,   51600, 40,  // 150 Her
    42720, 46200,   50400, 24,  // 151 Com
    27000, 28110,   48600, 38,  // 152 Gem
    60300, 62100,   46200, 40,  // 153 Her
        0,   510,   45000, 62,  // 154 Peg
    20160, 20760,   45000, 78,  // 155 Tau
    25200, 27000,   45000, 38,  // 156 Gem
    76020, 76800,   45000, 62,  // 157 Peg
    22710, 24960,   43200, 38,  // 158 Gem
    65700, 67920,   43200, 40,  // 159 Her
    75150, 75780,   42600, 32,  // 160 Del
    75780, 76020,   42600, 62,  // 161 Peg
    41460, 42720,   39600, 46,  // 162 Leo
    22470, 22710,   36000, 60,  // 163 Ori
    24960, 25200,   36000, 38,  // 164 Gem
    28110, 28530,   36000, 22,  // 165 Cnc
    85800, 86400,   36000, 62,  // 166 Peg
     6000, 11820,   35700,  5,  // 167 Ari
    72510, 73080,   30600, 32,  // 168 Del
    48600, 54300,   28800,  8,  // 169 Boo
    81900, 85800,   27000, 62,  // 170 Peg
    28530, 33300,   25200, 22,  // 171 Cnc
    33300, 38700,   25200, 46,  // 172 Leo
    65700, 67184,   22500, 59,  // 173 Oph
    67184, 67920,   22500,  3,  // 174 Aql
    75000, 75150,   21600, 32,  // 175 Del
    25200, 25260,   19800, 21,  // 176 CMi
    65700, 66330,   16200, 74,  // 177 Ser
    57900, 60300,   14400, 40,  // 178 Her
    65700, 66330,   10800, 59,  // 179 Oph
    77280, 78000,    9900, 62,  // 180 Peg
        0,  7200,    7200, 67,  // 181 Psc
    66900, 67920,    7200, 74,  // 182 Ser
    73080, 75000,    7200, 32,  // 183 Del
    75000, 76800,    7200, 35,  // 184 Equ
    76800, 77280,    7200, 62,  // 185 Peg
    79200, 81900,    7200, 62,  // 186 Peg
    78000, 79200,    6300, 62,  // 187 Peg
    25260, 25920,    5400, 21,  // 188 CMi
    12900, 16620,       0, 78,  // 189 Tau
    16620, 16800,       0, 60,  // 190 Ori
    25920, 29100,       0, 21,  // 191 CMi
    52800, 54300,       0, 86,  // 192 Vir
    64200, 65700,       0, 59,  // 193 Oph
     9540, 11820,   -6300, 17,  // 194 Cet
    11820, 12900,   -6300, 78,  // 195 Tau
    54300, 58560,  -11700, 74,  // 196 Ser
    16800, 18300,  -14400, 60,  // 197 Ori
    21000, 22470,  -14400, 60,  // 198 Ori
    64200, 64680,  -14400, 74,  // 199 Ser
    65700, 66900,  -14400, 74,  // 200 Ser
    66900, 67920,  -14400,  3,  // 201 Aql
    81900, 85800,  -14400, 67,  // 202 Psc
    38700, 41460,  -21600, 46,  // 203 Leo
    41460, 42600,  -21600, 86,  // 204 Vir
        0,  1200,  -25200, 67,  // 205 Psc
    85800, 86400,  -25200, 67,  // 206 Psc
    51300, 52800,  -28800, 86,  // 207 Vir
    57300, 58560,  -28800, 59,  // 208 Oph
    72000, 73920,  -32400,  3,  // 209 Aql
    76800, 78720,  -32400,  4,  // 210 Aqr
    61800, 64680,  -36000, 59,  // 211 Oph
    21000, 29100,  -39600, 55,  // 212 Mon
    17700, 18300,  -39600, 36,  // 213 Eri
    18300, 21000,  -39600, 60,  // 214 Ori
    29100, 30120,  -39600, 42,  // 215 Hya
    34500, 38700,  -39600, 75,  // 216 Sex
    42600, 46200,  -39600, 86,  // 217 Vir
    63300, 63600,  -42000, 59,  // 218 Oph
    67920, 72000,  -43320,  3,  // 219 Aql
    17400, 17700,  -52200, 36,  // 220 Eri
    73920, 76800,  -54000,  4,  // 221 Aqr
    61800, 65700,  -57600, 74,  // 222 Ser
    65700, 67920,  -57600, 73,  // 223 Sct
    30120, 30900,  -61200, 42,  // 224 Hya
    58560, 58950,  -65700, 59,  // 225 Oph
    30900, 32700,  -68400, 42,  // 226 Hya
    38700, 39000,  -68400, 27,  // 227 Crt
    58560, 58950,  -69300, 72,  // 228 Sco
    56400, 57300,  -72000, 48,  // 229 Lib
    45300, 46200,  -79200, 29,  // 230 Crv
    46200, 51300,  -79200, 86,  // 231 Vir
    32700, 35100,  -86400, 42,  // 232 Hya
     6000,  9540,  -87780, 17,  // 233 Cet
     9540, 13500,  -87780, 36,  // 234 Eri
    39000, 42600,  -88200, 27,  // 235 Crt
    42600, 45300,  -88200, 29,  // 236 Crv
    51300, 53700,  -88200, 48,  // 237 Lib
    58560, 60300,  -88500, 59,  // 238 Oph
        0,  6000,  -91800, 17,  // 239 Cet
    76800, 78720,  -91800, 12,  // 240 Cap
    78720, 85800,  -91800,  4,  // 241 Aqr
    85800, 86400,  -91800, 17,  // 242 Cet
    35100, 36900,  -95400, 42,  // 243 Hya
    16920, 17400,  -98100, 36,  // 244 Eri
    17400, 22020,  -98100, 47,  // 245 Lep
    72000, 76800, -100800, 12,  // 246 Cap
    36900, 38100, -105000, 42,  // 247 Hya
    45300, 53700, -106200, 42,  // 248 Hya
    53700, 56400, -106200, 48,  // 249 Lib
    56400, 57600, -106200, 72,  // 250 Sco
    16500, 16920, -108000, 36,  // 251 Eri
    60300, 63360, -108000, 59,  // 252 Oph
    63360, 64200, -108000, 77,  // 253 Sgr
    38100, 39000, -112200, 42,  // 254 Hya
    22020, 26520, -118800, 20,  // 255 CMa
    44100, 45300, -118800, 42,  // 256 Hya
    39000, 44100, -126000, 42,  // 257 Hya
    12600, 13500, -129600, 37,  // 258 For
    30120, 33720, -132300, 69,  // 259 Pyx
    15360, 16500, -133200, 36,  // 260 Eri
    64200, 69000, -133200, 77,  // 261 Sgr
    76800, 82800, -133200, 66,  // 262 PsA
    82800, 84000, -133200, 71,  // 263 Scl
    10800, 12600, -142500, 37,  // 264 For
    33720, 39600, -143100,  1,  // 265 Ant
        0,  6000, -144000, 71,  // 266 Scl
     6000, 10800, -144000, 37,  // 267 For
    13920, 15360, -144000, 36,  // 268 Eri
    84000, 86400, -144000, 71,  // 269 Scl
    51000, 53700, -151200, 15,  // 270 Cen
    56400, 57600, -151200, 50,  // 271 Lup
    57600, 59115, -151200, 72,  // 272 Sco
    17400, 18000, -154800,  9,  // 273 Cae
    18000, 23700, -154800, 23,  // 274 Col
    28800, 30120, -154800, 68,  // 275 Pup
    12300, 13920, -158400, 36,  // 276 Eri
    59115, 64200, -163800, 72,  // 277 Sco
    64200, 69000, -163800, 25,  // 278 CrA
    69000, 73200, -163800, 77,  // 279 Sgr
    73200, 76800, -163800, 54,  // 280 Mic
    10800, 12300, -165600, 36,  // 281 Eri
    16200, 17400, -167400,  9,  // 282 Cae
    55200, 56400, -172800, 50,  // 283 Lup
        0,  8400, -173400, 64,  // 284 Phe
     9600, 10800, -176400, 36,  // 285 Eri
    14700, 15360, -176400, 41,  // 286 Hor
    15360, 16200, -176400,  9,  // 287 Cae
    76800, 79200, -180000, 39,  // 288 Gru
    21600, 28800, -182700, 68,  // 289 Pup
    28800, 29400, -182700, 85,  // 290 Vel
     8700,  9600, -183600, 36,  // 291 Eri
    13800, 14700, -183600, 41,  // 292 Hor
        0,  6600, -185400, 64,  // 293 Phe
    21600, 22200, -189000, 13,  // 294 Car
    29400, 30420, -190800, 85,  // 295 Vel
    12600, 13800, -191400, 41,  // 296 Hor
    13800, 14400, -191400, 33,  // 297 Dor
        0,  5700, -192600, 64,  // 298 Phe
     7800,  8700, -194400, 36,  // 299 Eri
    16200, 18000, -194400, 65,  // 300 Pic
    54180, 55200, -194400, 50,  // 301 Lup
    30420, 31800, -196200, 85,  // 302 Vel
    22200, 23400, -198000, 13,  // 303 Car
    42600, 46200, -198000, 15,  // 304 Cen
    51000, 54180, -198000, 50,  // 305 Lup
    54180, 55200, -198000, 57,  // 306 Nor
    14400, 15600, -203400, 33,  // 307 Dor
    31800, 39600, -203400, 85,  // 308 Vel
    39600, 40500, -203400, 15,  // 309 Cen
    63000, 64800, -205200,  6,  // 310 Ara
    64800, 73200, -205200, 79,  // 311 Tel
    79200, 84000, -205200, 39,  // 312 Gru
    11520, 12600, -207000, 41,  // 313 Hor
    18000, 19800, -207000, 65,  // 314 Pic
    23400, 24600, -208800, 13,  // 315 Car
        0,  4800, -210600, 64,  // 316 Phe
     4800,  7800, -210600, 36,  // 317 Eri
    84000, 86400, -210600, 64,  // 318 Phe
    15600, 16500, -212400, 33,  // 319 Dor
    55200, 59115, -216000, 57,  // 320 Nor
    73200, 76800, -216000, 44,  // 321 Ind
    19800, 21600, -219600, 65,  // 322 Pic
    54600, 55200, -219600, 19,  // 323 Cir
    59115, 59700, -219600,  6,  // 324 Ara
    53700, 54600, -228900, 19,  // 325 Cir
    59700, 60300, -228900,  6,  // 326 Ara
    21600, 24600, -230400, 65,  // 327 Pic
    24600, 32520, -230400, 13,  // 328 Car
    40500, 42600, -230400, 15,  // 329 Cen
    42600, 46200, -230400, 28,  // 330 Cru
    46200, 52320, -230400, 15,  // 331 Cen
    48600, 49200, -234000, 19,  // 332 Cir
    60300, 60600, -234000,  6,  // 333 Ara
     7800, 11520, -243000, 41,  // 334 Hor
    11520, 16500, -243000, 70,  // 335 Ret
    53100, 53700, -243000, 19,  // 336 Cir
    60600, 63000, -243000,  6,  // 337 Ara
    63000, 64800, -243000, 61,  // 338 Pav
    79200, 84000, -243000, 82,  // 339 Tuc
    16500, 23700, -252000, 33,  // 340 Dor
    49200, 53100, -252000, 19,  // 341 Cir
    53100, 61200, -252000, 80,  // 342 TrA
        0,  4800, -270000, 82,  // 343 Tuc
    12600, 16500, -270000, 43,  // 344 Hyi
    23700, 32520, -270000, 87,  // 345 Vol
    32520, 40500, -270000, 13,  // 346 Car
    40500, 49200, -270000, 56,  // 347 Mus
    64800, 76800, -270000, 61,  // 348 Pav
    76800, 84000, -270000, 44,  // 349 Ind
    84000, 86400, -270000, 82,  // 350 Tuc
     2700,  4800, -273600, 82,  // 351 Tuc
        0, 12600, -297000, 43,  // 352 Hyi
    27600, 49200, -297000, 18,  // 353 Cha
    49200, 64800, -297000,  2,  // 354 Aps
    12600, 27600, -306000, 53,  // 355 Men
        0, 86400, -324000, 58,  // 356 Oct
};

constexpr int bndries_rows = 357;

// True when the zones' lower declinations never increase down the table,
// which lets the search start at the first zone below a declination.
constexpr bool bndries_ordered()
{
    for (int i = 1; i < bndries_rows; i++)
        if (bndries[4 * i + 2] > bndries[4 * i - 2])
            return false;
    return true;
}
static_assert(bndries_ordered(), "the zones are ordered by non-increasing lower declination");
constexpr double B1875 = 2405889.25855;               // Julian day of B1875.0
constexpr double seconds_per_radian = 13750.987083139757;   // seconds of time per radian (43200 / pi)
static const char not_found[] = "?? constellation not found";

// whatconstel: the constellation holding the direction pp (rectangular
// equatorial vector, any length, equator and equinox of the Julian date
// epoch; not modified). The direction is precessed to B1875.0 and the
// boundary zones are searched in order: lower RA <= ra < upper RA and
// lower Dec < dec. Returns the constel entry, or "?? constellation not
// found" when no zone holds it (declination exactly -90, the zero vector).
const char *whatconstel(const double pp[3], double epoch)
{
    double p[3] = {pp[0], pp[1], pp[2]};
    precess_vector(p, epoch, 1);
    precess_vector(p, B1875, -1);
    double ra = std::atan2(p[1], p[0]) * seconds_per_radian;
    if (ra < 0.0) {
        ra += SECDAY;
        // A direction a hair west of 0h rounds up to the full turn, which
        // no zone holds; it belongs at 0h.
        if (ra >= SECDAY)
            ra = 0.0;
    }
    double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(r > 0.0))
        return not_found;
    double dec = std::asin(p[2] / r) * RTS;
    // The zones above dec cannot hold it: the first zone whose lower
    // declination lies below dec, by bisection, then the first of those
    // that holds the right ascension.
    int first = 0, past = bndries_rows;
    while (first < past) {
        const int mid = (first + past) / 2;
        if (bndries[4 * mid + 2] < dec)
            past = mid;
        else
            first = mid + 1;
    }
    for (int i = first; i < bndries_rows; i++) {
        const std::int32_t *row = &bndries[4 * i];
        if (row[0] <= ra && row[1] > ra && row[2] < dec)
            return constel[row[3]];
    }
    return not_found;
}

// Size of the heading buffer, with its terminating NUL.
constexpr std::size_t heading_size = 80;

// 1 when the character at s is a lower-case letter, else 0.
static int islow(const char *s) { return *s >= 'a' && *s <= 'z'; }

// 1 when the character at s is an upper-case letter, else 0.
static int isup(const char *s) { return *s >= 'A' && *s <= 'Z'; }

// 1 when the character at s is a decimal digit, else 0.
static int isnumber(const char *s) { return *s >= '0' && *s <= '9'; }

// Moves the read position *s past blanks, tabs and underscores.
static void skipwh(const char **s)
{
    while (**s == ' ' || **s == '\t' || **s == '_')
        (*s)++;
}

// The heading being built, bounded to heading_size - 1 characters.
struct heading {
    char text[heading_size];
    std::size_t len;
};

// Appends c to the heading when it has room.
static void append_char(heading *h, char c)
{
    if (h->len + 1 < heading_size) {
        h->text[h->len++] = c;
        h->text[h->len] = '\0';
    }
}

// Appends the text t to the heading, as far as it has room.
static void append_text(heading *h, const char *t)
{
    while (*t)
        append_char(h, *t++);
}

// The greek entry for the lower-case abbreviation at s: the first name whose
// first two letters match; when the abbreviation has a third letter, a name
// that matches it too is preferred (omi omicron, ome omega). Null when none.
static const char *greek_name(const char *s)
{
    const char *first = nullptr;
    for (const char *g : greek) {
        if (g[0] != s[0] || g[1] != s[1])
            continue;
        if (!islow(s + 2) || g[2] == s[2])
            return g;
        if (!first)
            first = g;
    }
    return first;
}

// The constel entry whose abbreviation is the three characters at s
// (case-sensitive), in table order; null when none.
static const char *constel_entry(const char *s)
{
    for (const char *c : constel) {
        if (c[0] == s[0] && s[0] && c[1] == s[1] && s[1] && c[2] == s[2])
            return c;
    }
    return nullptr;
}

// star_heading: the heading of the catalogue star name in (NUL-terminated,
// such as alpOri_Betelgeuse, alp1Cen or 58_Tau): a leading catalogue number,
// the Greek letter written out, any superscript digits, the constellation's
// genitive, then the rest, with blanks between and underscores shown as
// spaces; at most 79 characters, into buf of size bytes (cut to fit).
void star_heading(const char *in, char *buf, std::size_t size)
{
    heading h;
    h.text[0] = '\0';
    h.len = 0;
    const char *s = in;

    skipwh(&s);
    while (isnumber(s))
        append_char(&h, *s++);
    skipwh(&s);
    append_char(&h, ' ');
    if (islow(s)) {
        const char *g = greek_name(s);
        if (g)
            append_text(&h, g);
        while (islow(s))
            s++;
    }
    skipwh(&s);
    while (*s && !isup(s))
        append_char(&h, *s++);
    append_char(&h, ' ');
    if (isup(s)) {
        const char *c = constel_entry(s);
        if (c) {
            append_text(&h, c + 4);
            s += 3;
        }
    }
    skipwh(&s);
    append_char(&h, ' ');
    append_text(&h, s);
    for (std::size_t i = 0; i < h.len; i++) {
        if (h.text[i] == '_')
            h.text[i] = ' ';
    }
    if (size > 0) {
        std::size_t n = h.len < size - 1 ? h.len : size - 1;
        std::memcpy(buf, h.text, n);
        buf[n] = '\0';
    }
}

}  // namespace orvik
