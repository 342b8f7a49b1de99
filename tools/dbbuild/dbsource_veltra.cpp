// The game database's readable source: every table, column and row of
// veltra.db in one place.
#include "dbbuild/dbbuild.h"

namespace dbbuild {
const char* const kVeltraSource = R"DB(
# The game database: tables, columns (type, bits), capacities, indexes, rows.
# Catalogue strings spell a table id backwards (first character = lowest byte).
table TSNC 199            # constants catalogue: table, order column
col MANT string 64
col BDRO string 64
table BATS 64             # save-file tables
col MANT string 64
col CRCI uint 8
row "FVDC" 1
row "CRMP" 1
row "GINF" 1
table SRDC 32             # reset list: 1 reload from the file, 2 destroy
col MANT string 64
col TLED uint 8
row "CRMP" 1
table CDVF 1              # favourite driver
col DIRD int 32
col SRES int 8
col CLES uint 8
row -1 -1 0
table ECAR 32             # races: id, demo weight, series, name
col DIAR uint 16
col HCDR int 8
col SRES int 8
col EMAN string 256
row 0 1 0 "Oval Park"
row 1 1 1 "Oval Park"
row 2 1 2 "Oval Park"
row 3 1 3 "Oval Park"
row 4 2 0 "Harbor Speedway"
row 5 2 1 "Harbor Speedway"
row 6 2 2 "Harbor Speedway"
row 7 2 3 "Harbor Speedway"
row 8 3 0 "Desert Mile"
row 9 3 1 "Desert Mile"
row 10 3 2 "Desert Mile"
row 11 3 3 "Desert Mile"
row 12 1 0 "Lakeside Raceway"
row 13 1 1 "Lakeside Raceway"
row 14 1 2 "Lakeside Raceway"
row 15 1 3 "Lakeside Raceway"
row 16 2 0 "Mountain Road"
row 17 2 1 "Mountain Road"
row 18 2 2 "Mountain Road"
row 19 2 3 "Mountain Road"
row 20 0 0 "Capital Superspeedway"
row 21 0 1 "Capital Superspeedway"
row 22 0 2 "Capital Superspeedway"
row 23 0 3 "Capital Superspeedway"
index XAID unique DIAR
table SRAC 64             # cars: id, series, AI eligible, type, locked, model
col DIRC uint 16
col SRES int 8
col CRCC uint 8
col PYTC uint 8
col TACD uint 8
col LDMC int 8
row 0 0 1 0 0 0
row 1 1 1 0 0 1
row 2 2 1 0 0 2
row 3 3 1 0 0 0
row 4 0 1 0 0 1
row 5 1 1 0 0 2
row 6 2 1 0 0 0
row 7 3 1 0 0 1
row 8 0 1 0 0 2
row 9 1 1 0 0 0
row 10 2 1 3 0 1
row 11 3 1 0 0 2
row 12 0 1 0 0 0
row 13 1 1 0 0 1
row 14 2 1 0 0 2
row 15 3 1 0 0 0
row 16 0 1 0 0 1
row 17 1 1 0 0 2
row 18 2 1 0 0 0
row 19 3 1 0 0 1
row 20 0 1 0 0 2
row 21 1 1 3 0 0
row 22 2 1 0 0 1
row 23 3 1 0 0 2
row 24 0 1 0 0 0
row 25 1 1 0 0 1
row 26 2 1 0 0 2
row 27 3 1 0 0 0
row 28 0 1 0 0 1
row 29 1 1 0 0 2
row 30 2 1 0 0 0
row 31 3 1 0 0 1
row 32 0 1 3 0 2
row 33 1 1 0 0 0
row 34 2 1 0 0 1
row 35 3 1 0 0 2
row 36 0 1 0 0 0
row 37 1 1 0 0 1
row 38 2 1 0 0 2
row 39 3 1 0 0 0
row 40 0 1 0 0 1
row 41 1 1 0 0 2
row 42 2 1 0 0 0
row 43 3 1 3 0 1
row 44 0 1 0 0 2
row 45 1 1 0 0 0
row 46 2 1 0 0 1
row 47 3 1 0 0 2
index XCRC unique DIRC
table PMRC 64             # car-driver map
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
row 0 100 -1 0 -1 1
row 1 101 -1 0 -1 1
row 2 102 -1 0 -1 1
row 3 103 -1 0 -1 1
row 4 104 -1 0 -1 1
row 5 105 -1 0 -1 1
row 6 106 -1 0 -1 1
row 7 107 -1 0 -1 1
row 8 108 -1 0 -1 1
row 9 109 -1 0 -1 1
row 10 110 -1 0 -1 1
row 11 111 -1 0 -1 1
row 12 112 -1 0 -1 1
row 13 113 -1 0 -1 1
row 14 114 -1 0 -1 1
row 15 115 -1 0 -1 1
row 16 116 -1 0 -1 1
row 17 117 -1 0 -1 1
row 18 118 -1 0 -1 1
row 19 119 -1 0 -1 1
row 20 120 -1 0 -1 1
row 21 121 -1 0 -1 1
row 22 122 -1 0 -1 1
row 23 123 -1 0 -1 1
row 24 124 -1 0 -1 1
row 25 125 -1 0 -1 1
row 26 126 -1 0 -1 1
row 27 127 -1 0 -1 1
row 28 128 -1 0 -1 1
row 29 129 -1 0 -1 1
row 30 130 -1 0 -1 1
row 31 131 -1 0 -1 1
row 32 132 -1 0 -1 1
row 33 133 -1 0 -1 1
row 34 134 -1 0 -1 1
row 35 135 -1 0 -1 1
row 36 136 -1 0 -1 1
row 37 137 -1 0 -1 1
row 38 138 -1 0 -1 1
row 39 139 -1 0 -1 1
row 40 140 -1 0 -1 1
row 41 141 -1 0 -1 1
row 42 142 -1 0 -1 1
row 43 143 -1 0 -1 1
row 44 144 -1 0 -1 1
row 45 145 -1 0 -1 1
row 46 146 -1 0 -1 1
row 47 147 -1 0 -1 1
table SMRC 64             # car-driver map
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
table CMRC 64             # car-driver map
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
table FMRC 64             # car-driver map
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
table FNIG 1              # race settings
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
row 1 1 0
table SNIG 1              # race settings
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
table CNIG 1              # race settings
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
table HNIG 1              # race settings
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
table TSCD 16             # car set-ups
col DIRC uint 16
col DILP int 8
col PSRF float 32
row 0 -1 30.0
row 1 -1 31.0
row 2 -1 32.0
row 3 -1 33.0
table TSCC 16             # car set-ups
col DIRC uint 16
col DILP int 8
col PSRF float 32
)DB";
}  // namespace dbbuild
