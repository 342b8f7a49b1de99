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
row "YHPC" "RDRO"
row "PIAC" ""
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
table KSRC 128            # paint schemes: car, type (0 primary, 1 alternate), year, scheme, texture, number
col DIRC uint 16
col PTSC uint 8
col YKSC uint 16
col NXTC uint 8
col DITC uint 16
col DINC uint 16
row 0 0 2005 0 0 1
row 0 1 2005 1 1 1
row 1 0 2005 0 2 2
row 1 1 2005 1 3 2
row 2 0 2005 0 4 3
row 2 1 2005 1 5 3
row 3 0 2005 0 6 4
row 3 1 2005 1 7 4
row 4 0 2005 0 8 5
row 4 1 2005 1 9 5
row 5 0 2005 0 10 6
row 5 1 2005 1 11 6
row 6 0 2005 0 12 7
row 6 1 2005 1 13 7
row 7 0 2005 0 14 8
row 7 1 2005 1 15 8
row 8 0 2005 0 16 9
row 8 1 2005 1 17 9
row 9 0 2005 0 18 10
row 9 1 2005 1 19 10
row 10 0 2005 0 20 11
row 10 1 2005 1 21 11
row 11 0 2005 0 22 12
row 11 1 2005 1 23 12
row 12 0 2005 0 24 13
row 12 1 2005 1 25 13
row 13 0 2005 0 26 14
row 13 1 2005 1 27 14
row 14 0 2005 0 28 15
row 14 1 2005 1 29 15
row 15 0 2005 0 30 16
row 15 1 2005 1 31 16
row 16 0 2005 0 32 17
row 16 1 2005 1 33 17
row 17 0 2005 0 34 18
row 17 1 2005 1 35 18
row 18 0 2005 0 36 19
row 18 1 2005 1 37 19
row 19 0 2005 0 38 20
row 19 1 2005 1 39 20
row 20 0 2005 0 40 21
row 20 1 2005 1 41 21
row 21 0 2005 0 42 22
row 21 1 2005 1 43 22
row 22 0 2005 0 44 23
row 22 1 2005 1 45 23
row 23 0 2005 0 46 24
row 23 1 2005 1 47 24
row 24 0 2005 0 48 25
row 24 1 2005 1 49 25
row 25 0 2005 0 50 26
row 25 1 2005 1 51 26
row 26 0 2005 0 52 27
row 26 1 2005 1 53 27
row 27 0 2005 0 54 28
row 27 1 2005 1 55 28
row 28 0 2005 0 56 29
row 28 1 2005 1 57 29
row 29 0 2005 0 58 30
row 29 1 2005 1 59 30
row 30 0 2005 0 60 31
row 30 1 2005 1 61 31
row 31 0 2005 0 62 32
row 31 1 2005 1 63 32
row 32 0 2005 0 64 33
row 32 1 2005 1 65 33
row 33 0 2005 0 66 34
row 33 1 2005 1 67 34
row 34 0 2005 0 68 35
row 34 1 2005 1 69 35
row 35 0 2005 0 70 36
row 35 1 2005 1 71 36
row 36 0 2005 0 72 37
row 36 1 2005 1 73 37
row 37 0 2005 0 74 38
row 37 1 2005 1 75 38
row 38 0 2005 0 76 39
row 38 1 2005 1 77 39
row 39 0 2005 0 78 40
row 39 1 2005 1 79 40
row 40 0 2005 0 80 41
row 40 1 2005 1 81 41
row 41 0 2005 0 82 42
row 41 1 2005 1 83 42
row 42 0 2005 0 84 43
row 42 1 2005 1 85 43
row 43 0 2005 0 86 44
row 43 1 2005 1 87 44
row 44 0 2005 0 88 45
row 44 1 2005 1 89 45
row 45 0 2005 0 90 46
row 45 1 2005 1 91 46
row 46 0 2005 0 92 47
row 46 1 2005 1 93 47
row 47 0 2005 0 94 48
row 47 1 2005 1 95 48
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
# Constant tables flattened for physics and AI; CPHY rows go by ORDR.
table CPHY 8
col ORDR uint 8
col GRAV float 32
col DRAG float 32
col NAME string 64
col MASS int 32
row 2 9.81 0.32 "truck" 1600
row 0 9.81 0.30 "cup" 1545
row 1 9.81 0.31 "busch" 1500
table CAIP 4
col FUEL float 32
col TIRE uint 16
row 0.25 40
row 0.125 60
table NSER 8              # series display names (enum display)
col LAVE int 8
col SIDE string 256
row 0 "Cup Series"
row 1 "Busch Series"
row 2 "Truck Series"
row 3 "Modified Tour"
# Mode working tables (shared by every mode) and their per-mode backups.
table PRPA 16
col DIRD int 32
col VALU int 32
row 100 10
row 101 11
row 102 12
table SRPA 16
col DIRD int 32
col VALU int 32
table CRPA 16
col DIRD int 32
col VALU int 32
table FRPA 16
col DIRD int 32
col VALU int 32
table DTWA 16
col DIRD int 32
col VALU int 32
row 100 20
row 101 21
row 102 22
table STWA 16
col DIRD int 32
col VALU int 32
table CTWA 16
col DIRD int 32
col VALU int 32
table FTWA 16
col DIRD int 32
col VALU int 32
table YKWA 16
col DIRD int 32
col VALU int 32
row 100 30
row 101 31
row 102 32
table SKWA 16
col DIRD int 32
col VALU int 32
table CKWA 16
col DIRD int 32
col VALU int 32
table FKWA 16
col DIRD int 32
col VALU int 32
table NIWC 16
col DIRD int 32
col VALU int 32
row 100 40
row 101 41
row 102 42
table SIWC 16
col DIRD int 32
col VALU int 32
table CIWC 16
col DIRD int 32
col VALU int 32
table FIWC 16
col DIRD int 32
col VALU int 32
table SQRD 16
col DIRD int 32
col VALU int 32
row 100 50
row 101 51
row 102 52
table EQRD 16
col DIRD int 32
col VALU int 32
table CQRD 16
col DIRD int 32
col VALU int 32
table FQRD 16
col DIRD int 32
col VALU int 32
table LPSD 16
col DIRD int 32
col VALU int 32
row 100 60
row 101 61
row 102 62
table SPSD 16
col DIRD int 32
col VALU int 32
table CPSD 16
col DIRD int 32
col VALU int 32
table FPSD 16
col DIRD int 32
col VALU int 32
table SSRD 16
col DIRD int 32
col VALU int 32
row 100 70
row 101 71
row 102 72
table ESRD 16
col DIRD int 32
col VALU int 32
table CSRD 16
col DIRD int 32
col VALU int 32
table FSRD 16
col DIRD int 32
col VALU int 32
table NIWP 16
col DIRD int 32
col VALU int 32
row 100 80
row 101 81
row 102 82
table SIWP 16
col DIRD int 32
col VALU int 32
table CIWP 16
col DIRD int 32
col VALU int 32
table FIWP 16
col DIRD int 32
col VALU int 32
table DHCS 16
col DIRD int 32
col VALU int 32
row 100 90
row 101 91
row 102 92
table SHCS 16
col DIRD int 32
col VALU int 32
table CHCS 16
col DIRD int 32
col VALU int 32
table FHCS 16
col DIRD int 32
col VALU int 32
table TDES 16
col DIRD int 32
col VALU int 32
row 100 100
row 101 101
row 102 102
table SDES 16
col DIRD int 32
col VALU int 32
table CDES 16
col DIRD int 32
col VALU int 32
table FDES 16
col DIRD int 32
col VALU int 32
table NWHS 16
col DIRD int 32
col VALU int 32
row 100 110
row 101 111
row 102 112
table SWHS 16
col DIRD int 32
col VALU int 32
table CWHS 16
col DIRD int 32
col VALU int 32
table PPGS 16
col DIRD int 32
col VALU int 32
row 100 120
row 101 121
row 102 122
table ESGS 16
col DIRD int 32
col VALU int 32
table ACGS 16
col DIRD int 32
col VALU int 32
table HCGS 16
col DIRD int 32
col VALU int 32
table TSRS 16
col DIRD int 32
col VALU int 32
row 100 130
row 101 131
row 102 132
table STSS 16
col DIRD int 32
col VALU int 32
table CTSS 16
col DIRD int 32
col VALU int 32
table HTSS 16
col DIRD int 32
col VALU int 32
table NIWR 16
col DIRD int 32
col VALU int 32
row 100 140
row 101 141
row 102 142
table SNWR 16
col DIRD int 32
col VALU int 32
table CNWR 16
col DIRD int 32
col VALU int 32
table HNWR 16
col DIRD int 32
col VALU int 32
table QPGS 16             # quick-race backup of PPGS
col DIRD int 32
col VALU int 32
# ---- Cars: gear sets, pit crew, custom-car sponsors, set-ups, per-track physics tweaks ----
# (the car rows of the race world, kept in one block; drivers and player options
# live with the game set-up tables)
table REGP 8              # gear sets: 1st..4th, reverse, final drive
col TSRP int 8
col RGIF float 32
col RGES float 32
col RGHT float 32
col RGOF float 32
col RGER float 32
col EGER float 32
row 1 2.58 1.85 1.36 1.00 2.90 4.11
row 2 2.43 1.71 1.28 1.00 2.90 3.89
row 3 2.20 1.60 1.23 1.00 2.80 3.70
row 4 2.74 1.96 1.45 1.00 3.00 4.56
table ERAC 1              # career pit crew: skill, speed
col KSPC float 32
col PSPC float 32
row 0.5 0.5
table RACC 8              # custom cars: three sponsor slots
col DIRC uint 16
col OPSP int 32
col OPSS int 32
col OPSA int 32
row 10 7 3 1
row 21 2 9 4
row 32 5 6 8
row 43 1 2 3
table NIPS 16             # sponsors: speech id (190 none)
col DIPS int 32
col DISS int 16
row 1 601
row 2 190
row 3 603
row 4 604
row 5 605
row 6 606
row 7 190
row 8 608
row 9 609
row 10 610
table TSCD 32             # default set-ups by series and physical track (player -1)
col SRES int 8
col DHPT uint 8
col DILP int 8
col IOPS int 8
col TARG int 8
col PSSC uint 8
col SRSC uint 8
col PDSC int 8
col DRSC int 8
col FFSC uint 8
col BFSC int 8
col BRSC int 8
col RPIT uint 8
col GDEW int 8
col 1GCC float 32
col 2GCC float 32
col 3GCC float 32
col 4GCC float 32
col RGCC float 32
row 0 0 -1 2 1 46 50 62 53 140 4 4 17 7 2.58 1.85 1.36 1.00 4.11
row 0 1 -1 3 2 56 52 45 56 133 3 1 14 3 2.58 1.85 1.36 1.00 4.11
row 0 2 -1 4 3 53 50 42 44 150 8 2 17 -7 2.58 1.85 1.36 1.00 4.11
row 0 3 -1 2 4 50 55 64 68 126 6 4 14 2 2.58 1.85 1.36 1.00 4.11
row 0 4 -1 3 1 52 51 62 43 141 4 1 16 -6 2.58 1.85 1.36 1.00 4.11
row 0 5 -1 4 2 45 56 69 40 129 3 5 19 4 2.58 1.85 1.36 1.00 4.11
row 1 0 -1 2 2 51 46 45 61 102 5 2 15 -2 2.58 1.85 1.36 1.00 4.11
row 1 1 -1 3 3 47 54 65 68 142 8 5 15 -5 2.58 1.85 1.36 1.00 4.11
row 1 2 -1 4 4 52 51 57 66 124 3 3 16 5 2.58 1.85 1.36 1.00 4.11
row 1 3 -1 2 1 48 49 70 54 132 5 3 21 4 2.58 1.85 1.36 1.00 4.11
row 1 4 -1 3 2 48 44 66 42 110 7 6 21 -8 2.58 1.85 1.36 1.00 4.11
row 1 5 -1 4 3 51 45 57 59 147 6 2 19 -5 2.58 1.85 1.36 1.00 4.11
row 2 0 -1 2 3 46 54 45 60 122 8 3 19 1 2.58 1.85 1.36 1.00 4.11
row 2 1 -1 3 4 47 45 45 42 159 8 2 20 3 2.58 1.85 1.36 1.00 4.11
row 2 2 -1 4 1 46 54 41 61 133 7 2 20 -3 2.58 1.85 1.36 1.00 4.11
row 2 3 -1 2 2 55 53 40 68 122 5 5 20 -1 2.58 1.85 1.36 1.00 4.11
row 2 4 -1 3 3 47 46 57 42 128 8 4 21 -7 2.58 1.85 1.36 1.00 4.11
row 2 5 -1 4 4 48 44 67 48 142 4 1 20 -1 2.58 1.85 1.36 1.00 4.11
row 3 0 -1 2 4 46 50 42 67 121 7 2 16 7 2.58 1.85 1.36 1.00 4.11
row 3 1 -1 3 1 44 48 44 70 141 6 6 21 -8 2.58 1.85 1.36 1.00 4.11
row 3 2 -1 4 2 47 49 65 44 156 4 5 20 7 2.58 1.85 1.36 1.00 4.11
row 3 3 -1 2 3 53 51 49 44 134 6 3 16 -8 2.58 1.85 1.36 1.00 4.11
row 3 4 -1 3 4 50 54 44 70 145 2 3 19 -1 2.58 1.85 1.36 1.00 4.11
row 3 5 -1 4 1 53 50 48 61 125 8 2 16 -4 2.58 1.85 1.36 1.00 4.11
row 4 0 -1 2 1 45 50 43 45 101 7 4 16 -6 2.58 1.85 1.36 1.00 4.11
row 4 1 -1 3 2 45 54 49 44 119 6 3 20 7 2.58 1.85 1.36 1.00 4.11
row 4 2 -1 4 3 47 53 45 45 111 8 4 17 -7 2.58 1.85 1.36 1.00 4.11
row 4 3 -1 2 4 53 55 56 67 147 8 1 14 4 2.58 1.85 1.36 1.00 4.11
row 4 4 -1 3 1 51 45 52 64 136 3 6 17 0 2.58 1.85 1.36 1.00 4.11
row 4 5 -1 4 2 55 53 50 63 102 3 4 16 1 2.58 1.85 1.36 1.00 4.11
table TSCC 64             # the players' set-ups, copied from TSCD at start-up
col SRES int 8
col DHPT uint 8
col DILP int 8
col IOPS int 8
col TARG int 8
col PSSC uint 8
col SRSC uint 8
col PDSC int 8
col DRSC int 8
col FFSC uint 8
col BFSC int 8
col BRSC int 8
col RPIT uint 8
col GDEW int 8
col 1GCC float 32
col 2GCC float 32
col 3GCC float 32
col 4GCC float 32
col RGCC float 32
table FSTP 128            # per-track physics tweaks by car model
col DHPT uint 8
col LDMC int 8
col FTLP float 32
col RTLP float 32
col FTIA float 32
col RTIA float 32
col BKRB float 32
col SDPS float 32
col PRTS float 32
col ARWT float 32
col 1LCA uint 8
col 2LCA uint 8
col 3LCA uint 8
col 4LCA uint 8
col OFOD float 32
col GARD float 32
col ASWT float 32
col RFTP float 32
col RFTA float 32
row 0 0 1.02 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.03 1.02 0.004 1.000 0.960
row 0 1 1.01 0.97 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.04 1.00 0.004 1.020 0.980
row 0 2 1.02 1.01 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.03 0.98 0.000 1.040 0.980
row 0 3 0.98 0.99 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.00 1.05 0.003 1.000 1.000
row 0 4 1.02 0.97 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.02 1.03 0.004 1.000 0.950
row 0 5 1.02 1.02 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.02 1.03 0.004 1.030 0.970
row 0 6 0.97 0.98 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.95 1.05 0.003 1.000 0.990
row 0 7 0.99 1.02 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.01 1.01 0.003 1.010 0.970
row 0 8 1.00 0.99 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.98 1.05 0.000 1.000 0.970
row 0 9 0.98 1.00 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.04 0.98 0.003 1.050 0.950
row 0 10 1.03 1.01 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.04 1.05 0.002 1.010 0.970
row 0 11 1.00 1.00 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.04 1.01 0.004 1.050 1.000
row 0 12 0.98 0.99 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.99 1.01 0.001 1.000 0.960
row 0 13 0.98 0.97 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 0.99 1.04 0.003 1.050 0.950
row 0 14 1.00 0.97 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.01 0.98 0.002 1.020 0.950
row 0 15 1.01 1.02 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.99 0.96 0.000 1.020 0.960
row 0 16 0.99 1.03 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.05 1.03 0.001 1.010 0.960
row 0 18 1.02 0.99 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.01 0.97 0.003 1.030 0.970
row 1 0 1.00 1.00 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.05 0.99 0.001 1.050 0.970
row 1 1 1.01 0.99 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.98 0.98 0.000 1.020 0.950
row 1 2 1.03 1.02 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 0.95 0.96 0.004 1.040 1.000
row 1 3 1.00 1.01 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.02 0.98 0.000 1.040 0.990
row 1 4 0.97 0.99 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.02 1.00 0.000 1.020 0.990
row 1 5 0.98 1.01 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.03 0.95 0.002 1.010 0.970
row 1 6 1.00 1.01 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.98 1.04 0.004 1.030 1.000
row 1 7 1.02 1.01 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.96 1.01 0.001 1.010 1.000
row 1 8 1.00 1.03 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.04 1.03 0.004 1.030 0.970
row 1 9 1.02 1.03 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.00 0.97 0.002 1.010 0.980
row 1 10 0.99 0.99 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.05 0.95 0.000 1.050 1.000
row 1 11 0.98 1.01 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.05 0.98 0.002 1.020 0.980
row 1 12 0.97 0.98 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.04 1.02 0.002 1.050 0.950
row 1 13 1.00 0.98 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.96 0.98 0.002 1.040 0.980
row 1 14 1.00 0.98 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 0.98 1.03 0.003 1.000 0.980
row 1 15 1.03 0.98 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.03 0.95 0.002 1.040 0.960
row 1 16 1.02 1.02 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 0.97 0.95 0.002 1.030 0.970
row 1 18 0.98 1.03 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.95 0.99 0.000 1.010 0.950
row 2 0 1.03 1.02 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.03 1.04 0.000 1.020 0.970
row 2 1 0.98 1.00 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.00 0.95 0.002 1.010 0.960
row 2 2 0.99 1.01 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.01 1.05 0.001 1.010 0.960
row 2 3 1.01 1.00 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.98 1.03 0.004 1.020 0.970
row 2 4 1.02 1.03 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 0.96 0.98 0.003 1.040 0.990
row 2 5 0.99 1.01 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.00 1.04 0.001 1.000 0.970
row 2 6 1.01 1.03 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.05 0.98 0.000 1.010 0.960
row 2 7 1.01 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 0.99 0.96 0.001 1.010 0.950
row 2 8 1.00 1.01 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.02 1.02 0.001 1.050 0.990
row 2 9 0.99 0.98 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.01 0.98 0.003 1.030 0.980
row 2 10 0.97 1.01 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.98 0.95 0.002 1.040 0.970
row 2 11 1.03 0.99 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 0.97 0.98 0.001 1.030 0.990
row 2 12 1.00 0.97 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.05 1.04 0.002 1.040 0.970
row 2 13 0.98 1.00 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.03 1.02 0.000 1.000 0.980
row 2 14 1.03 0.98 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.00 1.02 0.002 1.030 0.960
row 2 15 1.02 1.00 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 0.96 0.99 0.000 1.020 0.950
row 2 16 0.99 1.02 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.96 0.98 0.004 1.020 1.000
row 2 18 1.02 0.99 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.05 0.97 0.001 1.020 1.000
row 3 0 1.02 1.01 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.05 0.98 0.004 1.010 0.990
row 3 1 1.00 1.03 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.02 0.98 0.000 1.050 0.980
row 3 2 1.02 1.01 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 0.95 0.98 0.001 1.020 1.000
row 3 3 0.99 1.02 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.95 0.96 0.004 1.050 0.960
row 3 4 0.97 1.02 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.04 1.02 0.003 1.040 0.960
row 3 5 1.01 0.99 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.05 0.95 0.002 1.010 0.980
row 3 6 1.00 1.03 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.05 1.05 0.003 1.050 0.960
row 3 7 1.01 0.98 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.98 0.95 0.003 1.010 0.960
row 3 8 1.01 1.02 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.00 1.02 0.001 1.010 1.000
row 3 9 1.03 0.99 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.00 0.99 0.001 1.000 0.970
row 3 10 0.98 0.98 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.95 1.04 0.001 1.010 0.990
row 3 11 1.01 0.97 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.03 1.05 0.000 1.050 0.970
row 3 12 0.97 1.03 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.98 0.98 0.004 1.000 1.000
row 3 13 1.03 0.98 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.04 1.04 0.000 1.010 0.990
row 3 14 1.00 1.01 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.05 0.95 0.003 1.020 0.980
row 3 15 1.03 1.02 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.01 0.95 0.004 1.030 1.000
row 3 16 1.00 1.03 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.02 0.97 0.000 1.050 1.000
row 3 18 1.03 0.99 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.99 1.03 0.001 1.020 0.980
row 4 0 0.99 1.02 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.05 0.99 0.003 1.020 1.000
row 4 1 0.97 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 0.96 1.02 0.002 1.010 0.950
row 4 2 0.98 0.99 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.01 0.96 0.002 1.050 0.950
row 4 3 1.00 0.98 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 1.00 1.01 0.004 1.050 1.000
row 4 4 1.02 1.00 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.03 1.00 0.001 1.000 0.970
row 4 5 1.02 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.00 1.01 0.001 1.000 0.970
row 4 6 1.01 0.98 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.95 0.98 0.001 1.010 0.980
row 4 7 0.97 1.02 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.05 1.02 0.001 1.050 0.980
row 4 8 1.01 1.03 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.98 0.99 0.004 1.010 0.950
row 4 9 0.99 1.00 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.00 1.00 0.001 1.020 0.950
row 4 10 1.03 1.03 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.05 0.96 0.000 1.010 0.950
row 4 11 0.99 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.01 0.97 0.003 1.000 0.950
row 4 12 1.01 0.99 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 0.98 1.04 0.001 1.000 1.000
row 4 13 0.98 1.03 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 0.98 1.02 0.004 1.010 0.990
row 4 14 1.02 1.00 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.05 0.99 0.001 1.040 0.970
row 4 15 0.97 0.98 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 0.95 0.96 0.001 1.030 1.000
row 4 16 1.03 1.00 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.96 1.05 0.002 1.000 0.990
row 4 18 1.01 1.01 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.05 1.02 0.002 1.030 0.970
row 5 0 1.02 1.01 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.99 1.00 0.000 1.050 0.970
row 5 1 1.03 1.03 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.02 1.05 0.002 1.050 0.980
row 5 2 1.03 0.99 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.03 1.00 0.002 1.010 0.950
row 5 3 0.98 1.03 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.99 0.97 0.000 1.020 1.000
row 5 4 0.98 1.03 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 0.98 1.03 0.000 1.000 1.000
row 5 5 0.98 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.05 1.03 0.001 1.010 0.980
row 5 6 1.01 1.02 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 1.04 0.98 0.000 1.010 0.950
row 5 7 0.99 1.00 1.00 1.00 0.40 0.12 0.90 0.50 220 200 185 170 1.00 0.98 0.003 1.030 0.980
row 5 8 1.02 1.02 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.98 0.99 0.002 1.010 0.980
row 5 9 1.03 1.00 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.96 1.04 0.003 1.030 0.950
row 5 10 1.02 1.03 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.97 1.04 0.003 1.000 0.970
row 5 11 1.00 0.97 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 1.03 1.02 0.001 1.040 1.000
row 5 12 1.01 1.03 1.00 1.00 0.40 0.10 0.90 0.50 220 200 185 170 0.95 0.99 0.004 1.010 0.950
row 5 13 1.02 0.97 1.00 1.00 0.40 0.15 0.90 0.50 220 200 185 170 0.96 1.02 0.000 1.040 0.970
row 5 14 0.99 1.01 1.00 1.00 0.40 0.13 0.90 0.50 220 200 185 170 1.02 1.02 0.002 1.010 0.960
row 5 15 0.99 1.02 1.00 1.00 0.40 0.11 0.90 0.50 220 200 185 170 0.99 0.96 0.001 1.010 0.970
row 5 16 1.02 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 0.99 1.00 0.003 1.040 0.950
row 5 18 0.97 0.99 1.00 1.00 0.40 0.14 0.90 0.50 220 200 185 170 1.03 0.95 0.000 1.050 0.990
index XFST DHPT LDMC
# ---- end of the car rows ----
)DB"
// ---- Track tables: rows of the sample tracks, as tools/trackgen writes them.
R"DB(
# ---- Tracks: written by trackgen --db from the sample tracks; regenerate, do not edit.
table KCRT 16             # tracks: ids, physics entry, name, layout
col DIRT uint 8
col DHPT uint 8
col DIPT int 32
col EMAN string 256
col NELT float 32
col KLCT uint 8
col LPRT uint 8
col TINT uint 8
col PIOR uint 8
col PITR uint 8
col WORP uint 8
col WTRP uint 8
col PYTT int 32
col MFTT float 32
col 1PNT int 32
col PUFT int 32
col FODQ float 32
col OSQT float 32
col 1TPE int 32
col 2TPE int 32
col GFCT uint 8
col SSRF uint 8
col CBRF uint 8
col CIIA float 32
col COIA float 32
col LDIA float 32
col DAPA float 32
col CRPT int 32
row 0 0 0 "Oval Park" 0.600000679 0 0 0 1 0 0 0 1 1.0 44 0 0.0 0.0 0 0 0 0 0 3.0 3.0 2.0 6.25 -1
row 1 1 1 "Capital Superspeedway" 2.50761008 0 0 0 1 0 1 0 1 1.0 44 0 0.0 0.0 0 0 0 0 0 3.0 3.0 2.0 6.25 -1
row 2 2 2 "Mountain Road" 2.00042248 1 0 0 1 0 0 0 2 1.0 44 0 0.0 0.0 0 0 3 0 0 3.0 3.0 2.0 6.25 -1
index XTRD unique DIRT
table GSQD 32             # expected lap time by physical track and series
col DHPT uint 8
col SRES int 8
col MITP float 32
row 0 0 30.7877
row 0 1 30.7877
row 0 2 30.7877
row 0 3 30.7877
row 1 0 66.4063
row 1 1 66.4063
row 1 2 66.4063
row 1 3 66.4063
row 2 0 69.1442
row 2 1 69.1442
row 2 2 69.1442
row 2 3 69.1442
table KRTP 16             # slice visibility depths by physical track
col DHPT uint 8
col GDZV float 32
col ADZV float 32
col BDZV float 32
row 0 2000.0 800.0 20.0
row 1 2000.0 800.0 20.0
row 2 2000.0 800.0 20.0
table DUAT 16             # track speech
col DIRT uint 8
col DIST int 16
col MUST uint 8
row 0 0 0
row 1 1 0
row 2 2 0
table RPSR 16             # pace-lap time window by physical track
col DHPT uint 8
col CNMR float 32
col CXMR float 32
row 0 34.2 37.8
row 1 142.934 157.979
row 2 114.024 126.027
)DB";

// The mode databases of gmodedb.dat, one image per resource, loaded over the
// game database table by table when their mode starts.
const char* const kGameModeSources[kGameModeCount] = {
R"DB(
# 0 lightning challenges: the challenges and the cars placed in each.
table LAHC 32             # challenges
col DILC int 32           # challenge id
col MNHC string 288       # name
col LVLS int 8            # AI difficulty
col NICP int 8            # scenario car of the player
col DIAR uint 16          # race
col UNLS int 16           # starting lap
col PALN int 16           # laps
col TPSC int 8            # commentary type
col RCSI uint 8           # restart behind the pace car
col TLSC int 8            # tier 0-3
col LBHC int 8            # available
col CBHC int 8            # unlocked
col ROHC int 16           # order within the tier
col IRVC int 16           # video
col BVHC int 16           # picture
col 1STC int 8            # task 1 type, value ... task 5
col 1VTC int 32
col 2STC int 8
col 2VTC int 32
col 3STC int 8
col 3VTC int 32
col 4STC int 8
col 4VTC int 32
col 5STC int 8
col 5VTC int 32
row 0 "Late Charge" 1 0 0 45 50 0 0 0 1 1 0 0 0 1 5 2 0 3 0 -1 0 -1 0
row 1 "Restart Shootout" 1 0 4 95 100 1 1 0 1 1 1 1 1 1 3 2 0 -1 0 -1 0 -1 0
row 2 "Desert Duel" 2 0 8 180 200 0 0 1 1 0 0 2 2 1 1 3 0 -1 0 -1 0 -1 0
row 3 "Mountain Comeback" 2 0 16 60 75 2 1 1 1 0 1 3 3 1 10 2 0 4 0 -1 0 -1 0
row 4 "Harbor Fuel Run" 3 0 4 80 100 0 0 2 1 0 0 4 4 1 1 5 0 -1 0 -1 0 -1 0
row 5 "Capital Sprint" 3 0 20 8 10 1 1 3 1 0 0 5 5 1 1 2 0 3 0 4 0 -1 0
index XLID unique DILC
table CAHC 128            # challenge cars, by challenge and scenario car
col DILC int 32
col DNIC int 8            # scenario car id
col DIRC uint 16          # car
col NXTC int 8            # paint scheme
col FLWT uint 8           # tire wear percent: front left ... rear right
col FRWT uint 8
col RLWT uint 8
col RRWT uint 8
col FLDT uint 8           # wheel damage percent
col FRDT uint 8
col RLDT uint 8
col RRDT uint 8
col MDNE uint 8           # engine damage percent
col MDDR uint 8           # second damage percent
col LEUF uint 8           # fuel used percent
col NLIA int 8            # AI line type
col ILIA int 8            # AI line index
col PPAL float 32         # place along the line, percent
col DPAL int 8            # lap offset
col DHPM float 32         # speed offset, mph
col FOOI float 32         # lateral offset
row 0 0 0 0 40 40 45 45 0 0 0 0 0 0 60 0 0 10.0 0 0.0 0.0
row 0 1 4 0 35 35 40 40 0 0 0 0 0 0 55 0 1 10.0 0 0.0 0.0
row 0 2 8 1 20 20 25 25 0 0 0 0 0 0 50 0 0 20.0 0 2.5 0.0
row 1 0 1 0 10 10 10 10 0 0 0 0 0 0 30 1 0 0.0 0 -40.0 0.0
row 1 1 5 0 10 10 10 10 0 0 0 0 0 0 30 1 1 1.5 0 -40.0 0.0
row 1 2 9 0 10 10 10 10 0 0 0 0 0 0 30 1 0 3.0 0 -40.0 0.0
row 2 0 2 0 5 5 5 5 0 0 0 0 0 0 20 0 0 50.0 0 0.0 0.0
row 2 1 6 1 5 5 5 5 0 0 0 0 0 0 20 0 1 49.0 0 0.0 0.0
row 3 0 3 0 60 60 70 70 10 5 0 0 0 0 70 0 0 75.0 -1 -3.0 0.0
row 3 1 7 0 30 30 30 30 0 0 0 0 0 0 40 0 0 5.0 0 0.0 0.0
row 4 0 0 0 15 15 15 15 0 0 0 0 0 0 85 0 0 30.0 0 0.0 0.0
row 4 1 4 0 15 15 15 15 0 0 0 0 0 0 80 0 1 31.0 0 0.0 0.0
row 5 0 12 0 0 0 0 0 0 0 0 0 0 0 10 0 0 90.0 0 0.0 0.0
row 5 1 8 0 0 0 0 0 0 0 0 0 0 0 10 0 0 92.0 0 0.0 0.0
)DB",
R"DB(
# 1 career: the cache that keeps a car's driver record while a scenario
# borrows the car. The career's other tables live in the game database.
table CSTC 1
col DIRC int 16
col DIRD int 32
col DIOP int 32
col DISD int 32
col POPD int 32
col SAFC int 32
col RYKR int 16
col YTER int 16
col TTSD int 8
row -1 -1 -1 -1 0 0 0 0 -1
)DB",
R"DB(
# 2 speed zone: one row per scenario; goals are points or seconds.
table CSZS 32
col ISZS int 32           # speed-zone id
col DIAR uint 16          # race
col DINS int 32           # scenario of the framework
col YTPS int 32           # type: 1 draft sharing, 4 testing
col LKSS uint 8           # level within the type
col LUPS uint 8           # always open
col TLGS int 32           # goal type: 0 points, 1 time
col LVGS float 32         # gold, silver, bronze goals
col LVSS float 32
col LVBS float 32
col LVIS float 32         # start value
col VMZS float 32         # fourth goal
col SMZS float 32         # score maximum, minimum
col SNZS float 32
col UGNE float 32         # engine upgrade
col TRDS float 32         # share-draft tweaks
col TDDS float 32
row 0 0 100 0 0 1 0 5000.0 3500.0 2000.0 0.0 6000.0 9999.0 0.0 0.0 0.0 0.0
row 1 4 101 1 0 1 0 100.0 75.0 50.0 50.0 100.0 100.0 0.0 0.0 0.5 0.25
row 2 8 102 2 0 0 1 62.5 64.0 66.0 90.0 61.0 120.0 0.0 0.05 0.0 0.0
row 3 12 103 3 0 0 0 8000.0 6000.0 4000.0 0.0 9000.0 12000.0 0.0 0.0 0.0 0.0
row 4 16 104 4 0 0 1 30.1 30.6 31.2 60.0 29.8 60.0 0.0 0.1 0.0 0.0
row 5 20 105 0 1 0 0 7500.0 5000.0 2500.0 0.0 9000.0 12000.0 0.0 0.0 0.0 0.0
index XISZ unique ISZS
)DB",
R"DB(
# 3 credits: lines by category in order; type 1 is a heading.
table SDRC 64
col ETAC int 8            # category
col YTRC int 8            # line type
col L1RC string 512       # text
col ROID int 16           # order
row 1 1 "Development" 0
row 1 0 "Lead Programmer" 1
row 1 0 "Ann Calder" 2
row 1 0 "Physics" 3
row 1 0 "Ivo Brandt" 4
row 2 1 "Art" 0
row 2 0 "Track Artist" 1
row 2 0 "Maren Holt" 2
row 2 0 "Car Artist" 3
row 2 0 "Teo Vance" 4
row 3 1 "Audio" 0
row 3 0 "Sound Design" 1
row 3 0 "Rafe Okoro" 2
row 4 1 "Thanks" 0
row 4 0 "Everyone who raced with us" 1
)DB",
};
}  // namespace dbbuild
