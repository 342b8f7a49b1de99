// The game database's readable source: every table, column and row of
// veltra.db in one place.
#include "dbbuild/dbbuild.h"

#include <string>

namespace dbbuild {
const char* const kVeltraSource = R"DB(
# The game database: tables, columns (type, bits), capacities, indexes, rows.
# Catalogue strings spell a table id backwards (first character = lowest byte).
# Sections by table group: catalogues; game info and settings; races; cars and
# drivers; qualifying reference; mode tables and their backups; constants.
# Every name is this game's own.

# ---- Catalogues ----------------------------------------------------------------
table TSNC 199            # constants catalogue: table, order column
col MANT string 64
col BDRO string 64
row "YHPC" "RDRO"
row "PIAC" ""
row "AIFP" "RDRO"
table BATS 96             # save-file tables
col MANT string 64
col CRCI uint 8
row "FVDC" 1
row "CRMP" 1
row "GINF" 1
# The modes' saved tables: each single-mode table and every per-mode backup.
row "APRP" 1
row "GMOD" 1
row "SETS" 1
row "CHDR" 1
row "APRS" 1
row "AWTS" 1
row "AWKS" 1
row "CRMS" 1
row "CWIS" 1
row "DRQE" 1
row "DSPS" 1
row "DRSE" 1
row "PWIS" 1
row "SCHS" 1
row "SEDS" 1
row "SHWS" 1
row "SGSE" 1
row "SSTS" 1
row "RWNS" 1
row "GINS" 1
row "APRF" 1
row "AWTF" 1
row "AWKF" 1
row "CRMF" 1
row "CWIF" 1
row "DRQF" 1
row "DSPF" 1
row "DRSF" 1
row "PWIF" 1
row "SCHF" 1
row "SEDF" 1
row "SGCH" 1
row "SSTH" 1
row "RWNH" 1
row "GINH" 1
row "APRC" 1
row "AWTC" 1
row "AWKC" 1
row "CRMC" 1
row "CWIC" 1
row "DRQC" 1
row "DSPC" 1
row "DRSC" 1
row "PWIC" 1
# The career's own tables.
row "CEAR" 1
row "EREP" 1
row "CARE" 1
row "COIN" 1
row "TMCC" 1
row "TMCS" 1
row "CACS" 1
row "CAHD" 1
row "CPLR" 1
row "CNTS" 1
row "CNTO" 1
row "CCNT" 1
row "CNTH" 1
row "MRCS" 1
row "CMHS" 1
row "CCHR" 1
row "CSDR" 1
row "AMSG" 1
row "HLPM" 1
row "SPMP" 1
row "SPCR" 1
row "SPOF" 1
row "SPHT" 1
row "SCHC" 1
row "SEDC" 1
row "SHWC" 1
row "SGCA" 1
row "SSTC" 1
row "RWNC" 1
row "GINC" 1
row "NWNS" 1
row "NWNC" 1
row "CGRC" 1
row "CCAC" 1
row "CPAC" 1
row "CARC" 1
row "TROP" 1
row "CTRP" 1
row "SPAA" 1
row "SPTA" 1
row "ULCD" 1
row "SZRS" 1
row "CHRS" 1
table SRDC 32             # reset list: 1 reload from the file, 2 destroy
col MANT string 64
col TLED uint 8
row "CRMP" 1
row "CARS" 1
row "SRST" 1
row "CWIN" 1
row "DSPL" 1
table NSER 8              # series display names (enum display)
col LAVE int 8
col SIDE string 256
row 0 "Crown Circuit"
row 1 "Contender Circuit"
row 2 "Hauler Circuit"
row 3 "Roadster Tour"
row 4 "Showroom Circuit"

table TRTE 4              # track types (enum display)
col LAVE int 32
col SIDE string 256
row 0 "Superspeedway"
row 1 "Oval"
row 2 "Road course"
row 3 "Short track"
table YTSE 8              # speed-zone types (enum display)
col LAVE int 32
col SIDE string 256
row 0 "Passing"
row 1 "Draft Sharing"
row 2 "Time Attack"
row 3 "Blocking"
row 4 "Testing"
# ---- Style points ------------------------------------------------------------------------
# The bank (total ever earned, available to spend), the achievements completed
# and every achievement's points.
table AAPS 1
col TPTS int 32
col APTS int 32
row 0 0
table ATPS 96
col IITS int 16
col CATS uint 8
row 2 0
row 3 0
row 4 0
row 5 0
row 6 0
row 7 0
row 8 0
row 9 0
row 10 0
row 11 0
row 12 0
row 13 0
row 14 0
row 15 0
row 16 0
row 17 0
row 18 0
row 19 0
row 20 0
row 21 0
row 22 0
row 23 0
row 50 0
row 51 0
row 52 0
row 53 0
row 54 0
row 55 0
row 56 0
row 57 0
row 60 0
row 62 0
row 63 0
row 64 0
row 65 0
row 66 0
row 67 0
row 68 0
row 69 0
row 70 0
row 100 0
row 101 0
row 102 0
row 103 0
row 104 0
row 105 0
row 106 0
row 107 0
row 108 0
row 109 0
row 110 0
row 111 0
row 112 0
row 119 0
row 120 0
row 150 0
row 151 0
row 152 0
row 153 0
row 154 0
row 155 0
row 156 0
row 157 0
row 158 0
row 159 0
row 162 0
row 163 0
row 164 0
row 165 0
table LTPS 96
col IITS int 16
col TPTS int 32
col CSED string 640        # description
col DMTS int 8             # mode (9 the interface)
col KRPS int 8             # rank 1-3 by points
col DROS int 16            # order within the rank
# screens and firsts other parts complete
row 2 50 "Open Create-a-Car outside a career" 1 1 1
row 3 50 "Visit the Speed Zone" 9 1 2
row 4 50 "Visit the Lightning Challenges" 9 1 3
row 5 50 "Look over the best laps" 9 1 4
row 6 50 "Start a season" 5 1 5
row 7 50 "Change the speech setting" 9 1 6
row 23 50 "Finish the prologue" 8 1 7
row 120 50 "Meet a Lightning Challenge's extra goal" 6 1 8
row 165 50 "Start a new play-off" 5 1 9
# race results
row 8 100 "Finish in the top 5" 0 1 10
row 9 100 "Win a Hauler Circuit race" 0 1 11
row 10 100 "Win a Contender Circuit race" 0 1 12
row 11 100 "Win a Roadster Tour race" 0 1 13
row 12 100 "Win a Crown Circuit race" 0 1 14
row 16 100 "Win without leading into the last lap" 0 1 15
row 57 100 "Win a race in a season" 5 1 16
# race craft: places, drafting, allies and grudges
row 13 150 "Gain more than 6 places in a Crown Circuit race" 0 1 17
row 14 150 "Share a draft for more than 5 seconds" 0 1 18
row 15 150 "Share a tandem draft for more than 5 seconds" 0 1 19
row 17 150 "Gain more than 4 allies in a race" 8 1 20
row 18 150 "Gain more than 4 grudges in a race" 8 1 21
# happy-hour laps
row 19 200 "Happy hour: a lap of 50 seconds or less" 2 2 1
row 20 200 "Happy hour: a lap of 48 seconds or less" 2 2 2
row 21 200 "Happy hour: a lap of 13 seconds or less" 2 2 3
row 22 200 "Happy hour: a lap of 20 seconds or less" 2 2 4
row 62 200 "Happy hour: a lap of 105 seconds or less" 2 2 5
row 63 200 "Happy hour: a lap of 30 seconds or less" 2 2 6
row 64 200 "Happy hour: a lap of 27 seconds or less" 2 2 7
row 65 200 "Happy hour: a lap of 15 seconds or less" 2 2 8
# harder race craft
row 50 300 "Draft for more than 10 seconds at the big oval" 0 2 9
row 51 300 "Tandem draft for more than 10 seconds" 0 2 10
row 52 300 "Gain more than 7 grudges in a race" 8 2 11
row 53 300 "Gain more than 7 allies in a race" 8 2 12
row 55 300 "Gain more than 14 places in a race" 0 2 13
# set drivers at set races and tracks
row 54 400 "Win the Crown Circuit opener as its champion driver" 0 2 14
row 56 400 "Win the showroom classic as its legend" 0 2 15
row 66 400 "Qualify in the top 5 for the season opener" 4 2 16
row 67 400 "Qualify in the top 5 at the Crown Circuit's night race" 4 2 17
row 104 400 "Win at the high banks as its home driver" 0 2 18
row 105 400 "Win at the short track as its home driver" 0 2 19
row 106 400 "Win the short track pole as its legend" 4 2 20
row 110 400 "Win at the road course as its home driver" 0 2 21
row 111 400 "Win at the mile oval as its home driver" 0 2 22
row 112 400 "Win at the flat track as its home driver" 0 2 23
# poles
row 68 150 "Win a Hauler Circuit pole" 4 1 22
row 69 150 "Win a Contender Circuit pole" 4 1 23
row 70 150 "Win a Crown Circuit pole" 4 1 24
# the hardest race craft
row 100 600 "Draft for more than 15 seconds at the big oval" 0 3 1
row 101 600 "Tandem draft for more than 15 seconds" 0 3 2
row 102 600 "Gain more than 11 grudges in a race" 8 3 3
row 103 600 "Gain more than 11 allies in a race" 8 3 4
row 107 600 "Win with every driving assist off" 0 3 5
row 108 600 "Gain more than 39 places in a race" 0 3 6
row 109 600 "Draft for more than a minute" 0 3 7
# championships, merchandise, the speed zone
row 60 1000 "Win your first championship" 5 3 8
row 119 1000 "Take gold on every Speed Zone level" 7 3 9
row 150 1000 "Earn more than 40,000 in merchandise" 8 3 10
# career standing
row 151 500 "Reach hero level 1" 8 3 11
row 152 500 "Reach hero level 2" 8 3 12
row 153 500 "Reach hero level 3" 8 3 13
row 154 500 "Reach villain level 1" 8 3 14
row 155 500 "Reach villain level 2" 8 3 15
row 156 500 "Reach villain level 3" 8 3 16
row 157 500 "Gain 30 hero points in a race" 8 3 17
row 158 500 "Gain 30 villain points in a race" 8 3 18
row 159 500 "Gain 7,000 prestige in a race" 8 3 19
row 162 500 "Reach prestige level 10" 8 3 20
row 163 500 "Win over half a million fans" 8 3 21
row 164 500 "Win over a million fans" 8 3 22

# ---- Trophies --------------------------------------------------------------------------
# The look of each trophy: victory-lane model number, thumbnail image, display
# scale. 40 is the generic trophy; 6, 41, 84 and 106 the series championships;
# then the race trophies, one for each series and track, each from its series'
# wall of the trophy room: 102, 101, 123 (series 0), 42, 45, 48 (series 1),
# 12, 17, 22 (series 2), 85, 88, 91 (series 3). The showroom series has no
# wall of its own; its 14, 19 and 24 stand on wall 2.
table KLMT 32
col DIHT int 32
col MURT int 32
col HTRT int 32
col SURT float 32
row 40 0 0 1.00
row 6 1 1 1.10
row 41 2 2 1.10
row 84 3 3 1.10
row 106 4 4 1.25
row 102 5 5 1.00
row 42 6 6 1.00
row 12 7 7 1.00
row 85 8 8 1.00
row 14 9 9 0.90
row 101 10 10 1.00
row 45 11 11 1.00
row 17 12 12 1.00
row 88 13 13 1.00
row 19 14 14 0.90
row 123 15 15 1.00
row 48 16 16 1.00
row 22 17 17 1.00
row 91 18 18 1.00
row 24 19 19 0.90
# Trophies won outside the career (won flag and real-world date, month 1-12)
# and in the career (a row means won).
table PORT 32
col DIHT int 32
col AVAI uint 8
col RAEY uint 16
col TNOM uint 8
col YYAD uint 8
table PRTC 32
col DIHT int 32
col RAEY uint 16
col TNOM uint 8
col YYAD uint 8

# ---- Reward cards ------------------------------------------------------------------------
# Every card by number and level: type (0 qualify, 1 race, 2 driver, 3 paint
# scheme, 4 sponsor, 5 prefab car, 6 video, 7 challenge, 8 driver of the
# second kind), parameter, second parameter, price in style points (-1 not
# for sale) and plate image. Race cards whose second parameter is 255 stay
# out of the group unlocks. Group cards: 225 every prefab car, 226 every
# sponsor, 230 every paint scheme, 231 every race, 255 the night races.
table DRAC 128
col NDRC int 32
col LVLC int 32
col TDRC int 32
col MRPC int 32
col DROU int 32
col TPTS int 32
col RDRC int 32
# The production cars (the prologue opens the first).
row 6 0 2 146 0 -1 6
row 7 0 2 147 0 1500 7
row 5 0 2 148 0 1500 5
row 9 0 2 149 0 2000 9
row 4 0 2 150 0 2000 4
row 8 0 2 151 0 2500 8
row 10 0 2 152 0 2500 10
row 11 0 2 153 0 3000 11
# The favourite driver's paint scheme, and four more.
row 12 0 3 120 1 -1 12
row 80 0 3 100 1 800 80
row 81 0 3 101 1 800 81
row 82 0 3 102 1 800 82
row 83 0 3 103 1 800 83
# The five track cards.
row 28 0 1 45 255 4000 28
row 31 0 1 46 255 4000 31
row 38 0 1 47 255 4000 38
row 39 0 1 48 255 4000 39
row 43 0 1 49 255 4000 43
# The special races and the night races of the top series (the first is cheap:
# starting a season pays for it).
row 54 0 1 84 255 -1 54
row 55 0 1 188 255 -1 55
row 57 0 1 2 0 50 57
row 58 0 1 7 0 3000 58
row 59 0 1 12 0 3000 59
# Pole in qualifying at each physical track.
row 60 0 0 0 0 6000 60
row 61 0 0 1 0 6000 61
row 62 0 0 2 0 6000 62
# The legends of the top series.
row 70 0 2 36 0 5000 70
row 71 0 2 37 0 5000 71
row 72 0 2 38 0 5000 72
row 73 0 2 39 0 5000 73
row 74 0 8 58 0 5000 74
row 90 0 4 1 0 1000 90
row 91 0 4 2 0 1000 91
row 95 0 5 1 0 1200 95
row 96 0 5 2 0 1200 96
row 100 0 6 0 0 500 100
row 110 0 7 4 0 2500 110
row 111 0 7 5 0 2500 111
row 225 0 6 -1 0 8000 225
row 226 0 6 -1 0 8000 226
row 230 0 6 -1 0 8000 230
row 231 0 6 -1 0 20000 231
row 255 0 6 -1 0 9000 255
row 300 0 6 -1 0 3500 300
# Names typed for the created driver: the cards each opens. The four rows
# numbered -1 to -4 are the hidden names (money, prestige, fans, every card).
table TSUC 16
col SLUC string 256
col NDRC int 32
row "Jory Flintwick" 100
row "Dalla Brightwater" 80
row "Dalla Brightwater" 81
row "Marlow Tinderbox" -1
row "Ysolde Paperkite" -2
row "Orrin Saltmarsh" -3
row "Wren Lockhollow" -4
# What the cards open: sponsors of the custom cars and prefab paint kits,
# each available or not (written by the refresh).
table NOPS 16
col DIPS int 32
col AVAI uint 8
col PYTS int 8            # the custom car's sponsor slot the sponsor is offered for (0..4)
row 1 0 0
row 2 0 0
row 3 1 0
row 9 1 0
row 10 1 1
row 17 1 1
row 18 1 2
row 25 1 2
row 26 1 3
row 27 1 3
row 28 1 4
row 29 1 4
table SRCC 32             # paint schemes of created cars by series: kit id, series, open, scheme, colours taken, name
col DIKS int 32
col SRES int 8
col AVAI uint 8
col MHCS int 8
col TSCC uint 8
col MNCS string 256
row 1 0 0 0 0 "Classic Stripe"
row 3 0 1 1 1 "Twin Arrow"
row 100 0 1 2 2 "Sunburst"
row 101 0 1 3 3 "Checker Fade"
row 102 0 1 4 4 "Lightning Bolt"
row 103 0 1 5 5 "Split Panel"
row 104 0 1 6 6 "Flame Sweep"
row 105 0 1 7 7 "Shadow Band"
row 106 0 1 8 1 "Pinstripe"
row 107 0 1 9 2 "Tri-Tone"
row 2 1 0 0 0 "Classic Stripe"
row 110 1 1 1 1 "Twin Arrow"
row 111 1 1 2 2 "Sunburst"
row 112 1 1 3 3 "Checker Fade"
row 113 1 1 4 4 "Lightning Bolt"
row 114 1 1 5 5 "Split Panel"
row 115 1 1 6 6 "Flame Sweep"
row 116 1 1 7 7 "Shadow Band"
row 117 1 1 8 1 "Pinstripe"
row 118 1 1 9 2 "Tri-Tone"
row 120 2 1 0 0 "Classic Stripe"
row 121 2 1 1 1 "Twin Arrow"
row 122 2 1 2 2 "Sunburst"
row 123 2 1 3 3 "Checker Fade"
row 130 3 1 0 0 "Classic Stripe"
row 131 3 1 1 1 "Twin Arrow"
row 132 3 1 2 2 "Sunburst"
row 133 3 1 3 3 "Checker Fade"
row 134 3 1 4 4 "Lightning Bolt"

# ---- Speed-zone results (saved) -----------------------------------------------------
# One row per scenario played: best score (points or seconds) and its medal.
table SRZS 32
col ISZS int 32
col SBRS float 32
col DEMS uint 8
# The select screen's three lines on each speed-zone type.
table ITZS 8
col YTPS int 32
col 1SDC string 512
col 2SDC string 512
col 3SDC string 512
row 0 "Pass as many cars as you can" "before the zone ends." "Clean passes score more."
row 1 "Run nose to tail with your" "partner and keep his respect." "Lose the draft, lose points."
row 2 "One lap against the clock." "Every tenth counts." " "
row 3 "Hold your line and keep the" "cars behind you there." "Let one by and it is over."
row 4 "Turn your fastest lap for" "the crew chief." "The car is set up for you."
table SRHC 32             # lightning challenges won: one row each
col DILC int 32

# ---- Career and mode screens: display names and the all-star formats' descriptions -----
table SRSE 8              # series display names (enum display)
col LAVE int 8
col SIDE string 256
row 0 "Crown Circuit"
row 1 "Contender Circuit"
row 2 "Hauler Circuit"
row 3 "Roadster Tour"
row 4 "Showroom Circuit"
table CRME 8              # merchandise kinds (enum display)
col LAVE int 8
col SIDE string 256
row 0 "T-Shirts"
row 1 "Keychains"
row 2 "Caps"
row 3 "Flags"
row 4 "Diecast Cars"
row 5 "Bobbleheads"
table CDSA 8              # all-star formats: six description texts by all-star type
col YTSA int 8
col 1SDC string 256
col 2SDC string 256
col 3SDC string 256
col 4SDC string 256
col 5SDC string 256
col 6SDC string 256
row 0 "A points race" "of the season." "" "" "" ""
row 1 "The all-star race:" "three segments," "the field cut" "after each one." "Winners only." ""
row 2 "The shoot-out:" "pole winners of" "last season race" "a short sprint." "" ""
row 3 "Qualifying duels" "set the grid" "for the opener." "" "" ""
row 4 "The open: the" "winner joins the" "all-star field." "" "" ""
row 5 "A showdown:" "one on one" "against your" "challenger." "" ""
row 6 "A testing session" "for your team." "" "" "" ""

# ---- Game info and settings --------------------------------------------------------
table CDVF 1              # favourite driver
col DIRD int 32
col SRES int 8
col CLES uint 8
row -1 -1 0
table LDVF 16             # drivers offered as favourite: driver, series, number text, number
col DIRD int 32
col SRES int 8
col DMNC string 32           # car number text
col MUNC int 16
row 100 0 "1" 1
row 101 0 "2" 2
row 102 0 "3" 3
row 103 0 "4" 4
row 104 0 "5" 5
row 105 0 "6" 6
row 106 0 "7" 7
row 107 0 "8" 8
row 108 0 "9" 9
row 109 0 "10" 10
row 110 0 "11" 11
row 111 0 "12" 12
table TDAC 1              # the created driver: home town, state row, names, age; driver, team, looks
col YTIC string 160
col DITS int 32
col MANF string 128
col MANL string 128
col ADAC int 32
col DIRD int 32
col MNMT string 256
col WDAC uint 8
col SDAC uint 8
col FDAC uint 8
col SFDC uint 8
col BDAC uint 8
row "Lowmarsh" 0 "Casey" "Novak" 24 4321 "Novak Racing" 0 0 0 0 1
table GDAC 8              # the created driver's looks by series: byte, hat, byte, uniform, shades
col SRES int 8
col CDAC uint 8
col THDC uint 8
col DHDC uint 8
col DDAC uint 8
col GSDC uint 8
row 0 0 1 0 0 0
row 1 0 1 0 1 0
row 2 0 1 0 2 0
row 3 0 1 0 3 0
row 4 0 3 0 4 1
table MNTS 64             # states: name, abbreviation, id (-1 not offered)
col MNTS string 128
col BATS string 32
col DITS int 32
row "Quarrant" "FV" 0
row "Junquel" "JQ" 1
row "Fenvale" "QR" 2
row "Balmere" "VX" 3
row "Corstow" "WQ" 4
row "Dunholm" "XT" 5
row "Emberrant" "YD" 6
row "Halquel" "ZN" 7
table KTSE 4              # sticker sets of a created car (enum display)
col LAVE int 8
col SIDE string 256
row 0 "No Stickers"
row 1 "Track Stickers"
row 2 "Shop Stickers"
row 3 "All Stickers"
table FNIG 1              # game info: race, track, players, local players, series, race type
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
col PYTR uint 8
row 18 18 1 1 0 0
table DNSC 1              # sound settings: master, commentary, effects, voices, engines, music, output mode, front-end speech
col LOVM int 8
col MOCS int 8
col VFSS int 8
col VOCS int 8
col VGNS int 8
col VUMS int 8
col NHCS int 32
col VPSF int 8
row 99 0 80 99 80 60 1 80
table GLRP 1              # prologue: its race, the player's and the rival's drivers, completed
col DIAR uint 16
col DICP int 32
col DICC int 32
col TLPC uint 8
row 85 216 217 0
table DOMG 1              # game-mode flags: season started, play-off started, career started
col RTSS uint 8
col TSHC uint 8
col RTSC uint 8
row 0 0 0
table SNIG 1              # season backup of FNIG
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
col PYTR uint 8
table CNIG 1              # career backup of FNIG
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
col PYTR uint 8
table HNIG 1              # play-off backup of FNIG
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
col PYTR uint 8
table LPGC 1              # current gameplay settings
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
row 1 25 1 1 1 0 1 4 3
table PPGS 1              # gameplay settings
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
row 1 25 1 1 1 0 1 4 3
table PGSO 1              # alternate gameplay settings
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
row 1 25 1 1 1 0 1 4 3
table ESGS 1              # season backup of PPGS
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
table ACGS 1              # career backup of PPGS
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
table HCGS 1              # play-off backup of PPGS
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
table QPGS 1              # quick-race backup of PPGS
col FIDS int 8             # AI difficulty 0-2
col NLRS uint 8            # race length percent
col TIPS int 8             # pit mode
col MADS int 8             # damage
col LEYS int 8             # yellow flags
col PMCS uint 8            # speed compensation
col CIAM uint 8            # AI cars with two or more players
col FFID int 8             # quick-race preset (4 custom)
col ISSA uint 8            # assist override (3 each player's own)
table FFID 8              # quick-race presets: difficulty, damage, pits, yellows, assist level
col FFID int 8
col FIDS int 8
col MADS int 8
col TIPS int 8
col LEYS int 8
col HTAS uint 8
row 0 0 0 0 0 2
row 1 1 1 1 1 1
row 2 2 2 1 1 0
row 3 2 2 1 1 0
table SIAD 8              # AI configuration by difficulty level
col LVLS int 8
col IAFW int 8             # AI settings: wear factor, aggression, defence, passing
col IAGA int 8
col IAED int 8
col IASP int 8
row 0 0 0 0 0
row 1 1 1 1 1
row 2 2 2 2 2
table SIAC 8              # the current AI configuration
col LVLS int 8
col IAFW int 8
col IAGA int 8
col IAED int 8
col IASP int 8
row 1 1 1 1 1
table MESA 8              # modifiers by AI setting value: aggression, defence, driver errors, pit strategy
col MSIA int 8
col OMGA float 32
col OMFD float 32
col OMFW float 32
col OMSP float 32
row 0 0.85 0.9 0.5 0.8
row 1 1.0 1.0 1.0 1.0
row 2 1.15 1.1 1.5 1.2
table SDIA 4              # rating shaping by difficulty: minimum, maximum, scale for speed,
col FIDS int 8             # control, durability, aggression, defence, pit quality
col NSDA float 32
col XSDA float 32
col SSDA float 32
col NCDA float 32
col XCDA float 32
col SCDA float 32
col NDDA float 32
col XDDA float 32
col SDDA float 32
col NADA float 32
col XADA float 32
col SADA float 32
col NEDA float 32
col XEDA float 32
col SEDA float 32
col NQDA float 32
col XQDA float 32
col SQDA float 32
row 0 40.0 90.0 0.92 40.0 90.0 0.92 40.0 90.0 0.92 40.0 90.0 0.92 40.0 90.0 0.92 40.0 90.0 0.92
row 1 45.0 100.0 1.0 45.0 100.0 1.0 45.0 100.0 1.0 45.0 100.0 1.0 45.0 100.0 1.0 45.0 100.0 1.0
row 2 50.0 100.0 1.06 50.0 100.0 1.06 50.0 100.0 1.06 50.0 100.0 1.06 50.0 100.0 1.06 50.0 100.0 1.06
table MRPA 16             # ai_spds.dat entry of the production series by physical track and car model
col DHPT uint 8
col LDMC int 8
col SRIA uint 16
row 0 0 0
row 1 0 1
row 2 0 2
table SAEC 4              # per-player assists: driving line, assist level
col DILP int 8
col SEBS uint 8
col HTAS uint 8
col NART uint 8
row 0 1 1 0
row 1 1 1 0
row 2 1 1 0
row 3 1 1 0
table NOCC 4              # controller settings per channel
col NAHC uint 8
col GFCC uint 8
col BIVS uint 8
col LHWC uint 8
row 0 0 1 0
row 1 0 1 0
row 2 0 1 0
row 3 0 1 0
table SIDC 4              # display settings per player: camera shake, camera, field of view
col DILP int 8
col SCDS uint 8
col MACS int 8
col VOFS uint 8
col RDLS uint 8
col PAMG uint 8             # map: a new player sees the track map (0)
col MVRS uint 8
col TSAG uint 8             # HUD layout: 0 off; a new player sees the full HUD
col NISP uint 8             # passing indicator, on for a new player
row 0 1 0 100 0 0 0 2 1
row 1 1 0 100 0 0 0 2 1
row 2 1 0 100 0 0 0 2 1
row 3 1 0 100 0 0 0 2 1

# ---- Races ------------------------------------------------------------------
# Series 0 (top) runs races 0-40 and the special formats 60 all-star race,
# 61 open and 62 shootout; race 0 opens the season with the qualifying duels;
# 15 is the last race before the play-off, whose ten races are 28, 40, 18, 30,
# 17, 16, 1, 31, 14 and 22. Series 1: 41-59 and 84; series 2 (truck-class):
# 63-83 and 188; series 3 (modified-class): 85-99; series 4 (production): 100-109.
table ECAR 128            # races
col DIAR uint 16
col DIRT int 32
col SRES int 8
col YTSA int 8
col PALR int 16
col TCPE int 8
col HCDR int 8
col MANR string 256
col WNCR uint 8
col LESR int 16           # selectable: 1 open, 0 locked by its race card (written by the unlock refresh)
col ROSR int 16
col TINR uint 8
col RUPR int 32
col TPSI uint 8
col SRIA uint 16          # entry of ai_spds.dat
# Caution laps behind the pace car by race length (4, 8, 12, 25, 50, 100 %): more on
# the short oval, fewer on the long laps of the road course.
col 4LCN uint 8
col 8LCN uint 8
col 21CN uint 8
col 52CN uint 8
col 05CN uint 8
col 001N uint 8
# The trophy a win of the race earns: one for each track and series, from the
# series' wall (see 'KLMT').
col DIHT int 32
col TTAR uint 32          # attendance
row 0 0 0 3 200 30 0 "Season Opener Duels" 1 1 0 0 250000 1 0 1 1 2 3 4 5 102 120000
row 1 1 0 0 200 30 0 "Cobalt Cola Capital Dash" 1 1 1 0 250000 1 1 1 1 2 2 3 4 101 121500
row 2 2 0 0 200 30 0 "Dunmere Tires Mountain Derby" 1 1 2 1 250000 1 2 1 1 1 2 2 3 123 123000
row 3 0 0 0 200 30 4 "Emberlight Oval Run" 1 1 3 0 250000 1 0 1 1 2 3 4 5 102 124500
row 4 1 0 0 200 30 0 "Fenwick Oil Capital Showdown" 1 1 4 0 250000 1 1 1 1 2 2 3 4 101 126000
row 5 2 0 0 200 30 0 "Glidepath Mountain Challenge" 1 1 5 0 250000 1 2 1 1 1 2 2 3 123 127500
row 6 0 0 0 200 30 3 "Hearthstone Oval Stampede" 1 1 6 0 250000 1 0 1 1 2 3 4 5 102 129000
row 7 1 0 0 200 30 0 "Ironleaf Capital Grand" 1 1 7 1 250000 1 1 1 1 2 2 3 4 101 120000
row 8 2 0 0 200 30 0 "Juniper Foods Mountain Trophy" 1 1 8 0 250000 1 2 1 1 1 2 2 3 123 121500
row 9 0 0 0 200 30 2 "Kestrel Motors Oval Endurance" 1 1 9 0 250000 1 0 1 1 2 3 4 5 102 123000
row 10 1 0 0 200 30 0 "Lumen Batteries Capital Classic" 1 1 10 0 250000 1 1 1 1 2 2 3 4 101 124500
row 11 2 0 0 200 30 0 "Mossgate Mountain Dash" 1 1 11 0 250000 1 2 1 1 1 2 2 3 123 126000
row 12 0 0 0 200 30 1 "Northbreeze Air Oval Derby" 1 1 12 1 250000 1 0 1 1 2 3 4 5 102 127500
row 13 1 0 0 200 30 0 "Orchard Juice Capital Run" 1 1 13 0 250000 1 1 1 1 2 2 3 4 101 129000
row 14 2 0 0 200 30 0 "Pinewell Mountain Showdown" 1 1 14 0 250000 1 2 1 1 1 2 2 3 123 120000
row 15 0 0 0 200 30 4 "Quarry Paint Oval Challenge" 1 1 15 0 250000 1 0 1 1 2 3 4 5 102 121500
row 16 1 0 0 200 30 0 "Redfin Snacks Capital Stampede" 1 1 16 0 250000 1 1 1 1 2 2 3 4 101 123000
row 17 2 0 0 200 30 0 "Sablecrest Mountain Grand" 1 1 17 1 250000 1 2 1 1 1 2 2 3 123 124500
row 18 0 0 0 200 30 3 "Tidewater Bank Oval Trophy" 1 1 18 0 250000 1 0 1 1 2 3 4 5 102 126000
row 19 1 0 0 200 30 0 "Umberlink Capital Endurance" 1 1 19 0 250000 1 1 1 1 2 2 3 4 101 127500
row 20 2 0 0 200 30 0 "Brakewell Mountain Classic" 1 1 20 0 250000 1 2 1 1 1 2 2 3 123 129000
row 21 0 0 0 200 30 2 "Cobalt Cola Oval Dash" 1 1 21 0 250000 1 0 1 1 2 3 4 5 102 120000
row 22 1 0 0 200 30 0 "Dunmere Tires Capital Derby" 1 1 22 1 250000 1 1 1 1 2 2 3 4 101 121500
row 23 2 0 0 200 30 0 "Emberlight Mountain Run" 1 1 23 0 250000 1 2 1 1 1 2 2 3 123 123000
row 24 0 0 0 200 30 1 "Fenwick Oil Oval Showdown" 1 1 24 0 250000 1 0 1 1 2 3 4 5 102 124500
row 25 1 0 0 200 30 0 "Glidepath Capital Challenge" 1 1 25 0 250000 1 1 1 1 2 2 3 4 101 126000
row 26 2 0 0 200 30 0 "Hearthstone Mountain Stampede" 1 1 26 0 250000 1 2 1 1 1 2 2 3 123 127500
row 27 0 0 0 200 30 4 "Ironleaf Oval Grand" 1 1 27 1 250000 1 0 1 1 2 3 4 5 102 129000
row 28 1 0 0 200 30 0 "Juniper Foods Capital Trophy" 1 1 28 0 250000 1 1 1 1 2 2 3 4 101 120000
row 29 2 0 0 200 30 0 "Kestrel Motors Mountain Enduro" 1 1 29 0 250000 1 2 1 1 1 2 2 3 123 121500
row 30 0 0 0 200 30 3 "Lumen Batteries Oval Classic" 1 1 30 0 250000 1 0 1 1 2 3 4 5 102 123000
row 31 1 0 0 200 30 0 "Mossgate Capital Dash" 1 1 31 0 250000 1 1 1 1 2 2 3 4 101 124500
row 32 2 0 0 200 30 0 "Northbreeze Air Mountain Derby" 1 1 32 1 250000 1 2 1 1 1 2 2 3 123 126000
row 33 0 0 0 200 30 2 "Orchard Juice Oval Run" 1 1 33 0 250000 1 0 1 1 2 3 4 5 102 127500
row 34 1 0 0 200 30 0 "Pinewell Capital Showdown" 1 1 34 0 250000 1 1 1 1 2 2 3 4 101 129000
row 35 2 0 0 200 30 0 "Quarry Paint Mountain Challenge" 1 1 35 0 250000 1 2 1 1 1 2 2 3 123 120000
row 36 0 0 0 200 30 1 "Redfin Snacks Oval Stampede" 1 1 36 0 250000 1 0 1 1 2 3 4 5 102 121500
row 37 1 0 0 200 30 0 "Sablecrest Capital Grand" 1 1 37 1 250000 1 1 1 1 2 2 3 4 101 123000
row 38 2 0 0 200 30 0 "Tidewater Bank Mountain Trophy" 1 1 38 0 250000 1 2 1 1 1 2 2 3 123 124500
row 39 0 0 0 200 30 4 "Umberlink Oval Endurance" 1 1 39 0 250000 1 0 1 1 2 3 4 5 102 126000
row 40 1 0 0 200 30 0 "Brakewell Capital Classic" 1 1 40 0 250000 1 1 1 1 2 2 3 4 101 127500
row 41 2 1 0 150 15 0 "Cobalt Cola Mountain Dash" 1 1 41 0 120000 1 2 1 1 1 2 2 3 48 79000
row 42 0 1 0 150 15 3 "Dunmere Tires Oval Derby" 1 1 42 1 120000 1 0 1 1 2 3 4 5 42 70000
row 43 1 1 0 150 15 0 "Emberlight Capital Run" 1 1 43 0 120000 1 1 1 1 2 2 3 4 45 71500
row 44 2 1 0 150 15 0 "Fenwick Oil Mountain Showdown" 1 1 44 0 120000 1 2 1 1 1 2 2 3 48 73000
row 45 0 1 0 150 15 2 "Glidepath Oval Challenge" 1 1 45 0 120000 1 0 1 1 2 3 4 5 42 74500
row 46 1 1 0 150 15 0 "Hearthstone Capital Stampede" 1 1 46 0 120000 1 1 1 1 2 2 3 4 45 76000
row 47 2 1 0 150 15 0 "Ironleaf Mountain Grand" 1 1 47 1 120000 1 2 1 1 1 2 2 3 48 77500
row 48 0 1 0 150 15 1 "Juniper Foods Oval Trophy" 1 1 48 0 120000 1 0 1 1 2 3 4 5 42 79000
row 49 1 1 0 150 15 0 "Kestrel Motors Capital Endurance" 1 1 49 0 120000 1 1 1 1 2 2 3 4 45 70000
row 50 2 1 0 150 15 0 "Lumen Batteries Mountain Classic" 1 1 50 0 120000 1 2 1 1 1 2 2 3 48 71500
row 51 0 1 0 150 15 4 "Mossgate Oval Dash" 1 1 51 0 120000 1 0 1 1 2 3 4 5 42 73000
row 52 1 1 0 150 15 0 "Northbreeze Air Capital Derby" 1 1 52 1 120000 1 1 1 1 2 2 3 4 45 74500
row 53 2 1 0 150 15 0 "Orchard Juice Mountain Run" 1 1 53 0 120000 1 2 1 1 1 2 2 3 48 76000
row 54 0 1 0 150 15 3 "Pinewell Oval Showdown" 1 1 54 0 120000 1 0 1 1 2 3 4 5 42 77500
row 55 1 1 0 150 15 0 "Quarry Paint Capital Challenge" 1 1 55 0 120000 1 1 1 1 2 2 3 4 45 79000
row 56 2 1 0 150 15 0 "Redfin Snacks Mountain Stampede" 1 1 56 0 120000 1 2 1 1 1 2 2 3 48 70000
row 57 0 1 0 150 15 2 "Sablecrest Oval Grand" 1 1 57 1 120000 1 0 1 1 2 3 4 5 42 71500
row 58 1 1 0 150 15 0 "Tidewater Bank Capital Trophy" 1 1 58 0 120000 1 1 1 1 2 2 3 4 45 73000
row 59 2 1 0 150 15 0 "Umberlink Mountain Endurance" 1 1 59 0 120000 1 2 1 1 1 2 2 3 48 74500
row 60 0 0 1 100 30 0 "Crown All-Star Race" 1 1 60 0 250000 0 0 1 1 2 3 4 5 102 126000
row 61 1 0 4 100 30 0 "Crown All-Star Open" 1 1 61 0 250000 0 1 1 1 2 2 3 4 101 127500
row 62 2 0 2 100 30 0 "Crown Pole Shootout" 1 1 62 1 250000 0 2 1 1 1 2 2 3 123 129000
row 63 0 2 0 120 15 4 "Emberlight Oval Run" 1 1 63 0 80000 1 0 1 1 2 3 4 5 12 45000
row 64 1 2 0 120 15 0 "Fenwick Oil Capital Showdown" 1 1 64 0 80000 1 1 1 1 2 2 3 4 17 46500
row 65 2 2 0 120 15 0 "Glidepath Mountain Challenge" 1 1 65 0 80000 1 2 1 1 1 2 2 3 22 48000
row 66 0 2 0 120 15 3 "Hearthstone Oval Stampede" 1 1 66 0 80000 1 0 1 1 2 3 4 5 12 49500
row 67 1 2 0 120 15 0 "Ironleaf Capital Grand" 1 1 67 1 80000 1 1 1 1 2 2 3 4 17 51000
row 68 2 2 0 120 15 0 "Juniper Foods Mountain Trophy" 1 1 68 0 80000 1 2 1 1 1 2 2 3 22 52500
row 69 0 2 0 120 15 2 "Kestrel Motors Oval Endurance" 1 1 69 0 80000 1 0 1 1 2 3 4 5 12 54000
row 70 1 2 0 120 15 0 "Lumen Batteries Capital Classic" 1 1 70 0 80000 1 1 1 1 2 2 3 4 17 45000
row 71 2 2 0 120 15 0 "Mossgate Mountain Dash" 1 1 71 0 80000 1 2 1 1 1 2 2 3 22 46500
row 72 0 2 0 120 15 1 "Northbreeze Air Oval Derby" 1 1 72 1 80000 1 0 1 1 2 3 4 5 12 48000
row 73 1 2 0 120 15 0 "Orchard Juice Capital Run" 1 1 73 0 80000 1 1 1 1 2 2 3 4 17 49500
row 74 2 2 0 120 15 0 "Pinewell Mountain Showdown" 1 1 74 0 80000 1 2 1 1 1 2 2 3 22 51000
row 75 0 2 0 120 15 4 "Quarry Paint Oval Challenge" 1 1 75 0 80000 1 0 1 1 2 3 4 5 12 52500
row 76 1 2 0 120 15 0 "Redfin Snacks Capital Stampede" 1 1 76 0 80000 1 1 1 1 2 2 3 4 17 54000
row 77 2 2 0 120 15 0 "Sablecrest Mountain Grand" 1 1 77 1 80000 1 2 1 1 1 2 2 3 22 45000
row 78 0 2 0 120 15 3 "Tidewater Bank Oval Trophy" 1 1 78 0 80000 1 0 1 1 2 3 4 5 12 46500
row 79 1 2 0 120 15 0 "Umberlink Capital Endurance" 1 1 79 0 80000 1 1 1 1 2 2 3 4 17 48000
row 80 2 2 0 120 15 0 "Brakewell Mountain Classic" 1 1 80 0 80000 1 2 1 1 1 2 2 3 22 49500
row 81 0 2 0 120 15 2 "Cobalt Cola Oval Dash" 1 1 81 0 80000 1 0 1 1 2 3 4 5 12 51000
row 82 1 2 0 120 15 0 "Dunmere Tires Capital Derby" 1 1 82 1 80000 1 1 1 1 2 2 3 4 17 52500
row 83 2 2 0 120 15 0 "Emberlight Mountain Run" 1 1 83 0 80000 1 2 1 1 1 2 2 3 22 54000
row 84 0 1 0 150 15 1 "Fenwick Oil Oval Showdown" 0 1 84 0 120000 1 0 1 1 2 3 4 5 42 70000
row 85 1 3 0 100 15 0 "Glidepath Capital Challenge" 1 1 85 0 40000 1 1 1 1 2 2 3 4 88 16500
row 86 2 3 0 100 15 0 "Hearthstone Mountain Stampede" 1 1 86 0 40000 1 2 1 1 1 2 2 3 91 18000
row 87 0 3 0 100 15 4 "Ironleaf Oval Grand" 1 1 87 1 40000 1 0 1 1 2 3 4 5 85 19500
row 88 1 3 0 100 15 0 "Juniper Foods Capital Trophy" 1 1 88 0 40000 1 1 1 1 2 2 3 4 88 21000
row 89 2 3 0 100 15 0 "Kestrel Motors Mountain Enduro" 1 1 89 0 40000 1 2 1 1 1 2 2 3 91 22500
row 90 0 3 0 100 15 3 "Lumen Batteries Oval Classic" 1 1 90 0 40000 1 0 1 1 2 3 4 5 85 24000
row 91 1 3 0 100 15 0 "Mossgate Capital Dash" 1 1 91 0 40000 1 1 1 1 2 2 3 4 88 15000
row 92 2 3 0 100 15 0 "Northbreeze Air Mountain Derby" 1 1 92 1 40000 1 2 1 1 1 2 2 3 91 16500
row 93 0 3 0 100 15 2 "Orchard Juice Oval Run" 1 1 93 0 40000 1 0 1 1 2 3 4 5 85 18000
row 94 1 3 0 100 15 0 "Pinewell Capital Showdown" 1 1 94 0 40000 1 1 1 1 2 2 3 4 88 19500
row 95 2 3 0 100 15 0 "Quarry Paint Mountain Challenge" 1 1 95 0 40000 1 2 1 1 1 2 2 3 91 21000
row 96 0 3 0 100 15 1 "Redfin Snacks Oval Stampede" 1 1 96 0 40000 1 0 1 1 2 3 4 5 85 22500
row 97 1 3 0 100 15 0 "Sablecrest Capital Grand" 1 1 97 1 40000 1 1 1 1 2 2 3 4 88 24000
row 98 2 3 0 100 15 0 "Tidewater Bank Mountain Trophy" 1 1 98 0 40000 1 2 1 1 1 2 2 3 91 15000
row 99 0 3 0 100 15 4 "Umberlink Oval Endurance" 1 1 99 0 40000 1 0 1 1 2 3 4 5 85 16500
row 100 1 4 0 80 15 0 "Brakewell Capital Classic" 1 1 100 0 30000 1 1 1 1 2 2 3 4 19 33000
row 101 2 4 0 80 15 0 "Cobalt Cola Mountain Dash" 1 1 101 0 30000 1 2 1 1 1 2 2 3 24 34500
row 102 0 4 0 80 15 0 "Dunmere Tires Oval Derby" 1 1 102 1 30000 1 0 1 1 2 3 4 5 14 36000
row 103 1 4 0 80 15 0 "Emberlight Capital Run" 1 1 103 0 30000 1 1 1 1 2 2 3 4 19 37500
row 104 2 4 0 80 15 0 "Fenwick Oil Mountain Showdown" 1 1 104 0 30000 1 2 1 1 1 2 2 3 24 39000
row 105 0 4 0 80 15 0 "Glidepath Oval Challenge" 1 1 105 0 30000 1 0 1 1 2 3 4 5 14 30000
row 106 1 4 0 80 15 0 "Hearthstone Capital Stampede" 1 1 106 0 30000 1 1 1 1 2 2 3 4 19 31500
row 107 2 4 0 80 15 0 "Ironleaf Mountain Grand" 1 1 107 1 30000 1 2 1 1 1 2 2 3 24 33000
row 108 0 4 0 80 15 0 "Juniper Foods Oval Trophy" 1 1 108 0 30000 1 0 1 1 2 3 4 5 14 34500
row 109 1 4 0 80 15 0 "Kestrel Motors Capital Endurance" 1 1 109 0 30000 1 1 1 1 2 2 3 4 19 36000
row 188 2 2 0 120 15 0 "Juniper Foods Mountain Trophy" 0 1 188 0 80000 1 2 1 1 1 2 2 3 22 54000
# Charity races: races of their own, run by the player and the elite cars.
row 110 0 0 0 50 15 0 "Harbor Lights Charity Classic" 1 1 110 0 0 0 0 1 1 2 3 4 5 102 60000
row 111 1 1 0 50 15 0 "Kindred Hearts Capital Benefit" 1 1 111 0 0 0 1 1 1 2 2 3 4 45 40000
row 112 2 2 0 40 15 0 "Open Road Mountain Benefit" 1 1 112 0 0 0 2 1 1 1 2 2 3 22 25000
row 113 0 3 0 30 15 0 "Helping Hands Oval Dash" 1 1 113 0 0 0 0 1 1 2 3 4 5 85 10000
# Showdowns: one-on-one races of the production series, booked when a driver challenges the player.
row 114 0 4 5 20 15 0 "Ridgeline Head-to-Head" 1 1 114 0 0 0 0 1 1 2 3 4 5 14 12000
row 115 1 4 5 20 15 0 "Capital Grudge Match" 1 1 115 0 0 0 1 1 1 2 2 3 4 19 12000
row 116 2 4 5 20 15 0 "Summit Showdown" 1 1 116 0 0 0 2 1 1 1 2 2 3 24 12000
row 117 0 4 5 20 15 0 "Midnight Oval Duel" 1 1 117 0 0 0 0 1 1 2 3 4 5 14 12000
# Testing session: a truck-class team tries the player out on the short oval
# (booked by a contract offer; no purse, a small crowd).
row 118 0 2 6 200 15 0 "Redline Test Session" 1 1 118 0 0 0 0 1 1 2 3 4 5 12 1500
index XAID unique DIAR
# Tyre wear and fuel rate per race and race length (4, 8, 12, 25, 50, 100 %). A fuel rate
# of 0.0006 empties a tank in about an hour flat out (the formula takes rpm x 1e-6 thirty
# times a second); a human's car has it scaled to the computer cars' laps a tank (WFIA).
table FRTP 128
col DIAR uint 16
col WT40 float 32
col RF40 float 32
col WT80 float 32
col RF80 float 32
col WT21 float 32
col RF21 float 32
col WT52 float 32
col RF52 float 32
col WT05 float 32
col RF05 float 32
col T001 float 32
col F001 float 32
row 0 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 1 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 2 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 3 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 4 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 5 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 6 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 7 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 8 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 9 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 10 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 11 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 12 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 13 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 14 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 15 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 16 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 17 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 18 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 19 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 20 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 21 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 22 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 23 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 24 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 25 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 26 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 27 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 28 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 29 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 30 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 31 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 32 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 33 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 34 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 35 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 36 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 37 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 38 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 39 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 40 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 41 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 42 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 43 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 44 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 45 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 46 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 47 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 48 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 49 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 50 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 51 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 52 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 53 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 54 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 55 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 56 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 57 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 58 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 59 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 60 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 61 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 62 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 63 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 64 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 65 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 66 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 67 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 68 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 69 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 70 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 71 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 72 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 73 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 74 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 75 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 76 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 77 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 78 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 79 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 80 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 81 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 82 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 83 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 84 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 85 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 86 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 87 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 88 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 89 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 90 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 91 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 92 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 93 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 94 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 95 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 96 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 97 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 98 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 99 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 100 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 101 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 102 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 103 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 104 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 105 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 106 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 107 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 108 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 109 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
row 188 8.00 0.0048 6.00 0.0036 4.00 0.0024 2.00 0.0012 1.50 0.0009 1.00 0.0006
index XFRT unique DIAR
# AI wear scale per race and race length.
table SWIA 128
col DIAR uint 16
col 40SW float 32
col 80SW float 32
col 21SW float 32
col 52SW float 32
col 05SW float 32
col 00SW float 32
row 0 8.000 6.000 4.000 2.000 1.500 1.000
row 1 8.000 6.000 4.000 2.000 1.500 1.000
row 2 8.000 6.000 4.000 2.000 1.500 1.000
row 3 8.000 6.000 4.000 2.000 1.500 1.000
row 4 8.000 6.000 4.000 2.000 1.500 1.000
row 5 8.000 6.000 4.000 2.000 1.500 1.000
row 6 8.000 6.000 4.000 2.000 1.500 1.000
row 7 8.000 6.000 4.000 2.000 1.500 1.000
row 8 8.000 6.000 4.000 2.000 1.500 1.000
row 9 8.000 6.000 4.000 2.000 1.500 1.000
row 10 8.000 6.000 4.000 2.000 1.500 1.000
row 11 8.000 6.000 4.000 2.000 1.500 1.000
row 12 8.000 6.000 4.000 2.000 1.500 1.000
row 13 8.000 6.000 4.000 2.000 1.500 1.000
row 14 8.000 6.000 4.000 2.000 1.500 1.000
row 15 8.000 6.000 4.000 2.000 1.500 1.000
row 16 8.000 6.000 4.000 2.000 1.500 1.000
row 17 8.000 6.000 4.000 2.000 1.500 1.000
row 18 8.000 6.000 4.000 2.000 1.500 1.000
row 19 8.000 6.000 4.000 2.000 1.500 1.000
row 20 8.000 6.000 4.000 2.000 1.500 1.000
row 21 8.000 6.000 4.000 2.000 1.500 1.000
row 22 8.000 6.000 4.000 2.000 1.500 1.000
row 23 8.000 6.000 4.000 2.000 1.500 1.000
row 24 8.000 6.000 4.000 2.000 1.500 1.000
row 25 8.000 6.000 4.000 2.000 1.500 1.000
row 26 8.000 6.000 4.000 2.000 1.500 1.000
row 27 8.000 6.000 4.000 2.000 1.500 1.000
row 28 8.000 6.000 4.000 2.000 1.500 1.000
row 29 8.000 6.000 4.000 2.000 1.500 1.000
row 30 8.000 6.000 4.000 2.000 1.500 1.000
row 31 8.000 6.000 4.000 2.000 1.500 1.000
row 32 8.000 6.000 4.000 2.000 1.500 1.000
row 33 8.000 6.000 4.000 2.000 1.500 1.000
row 34 8.000 6.000 4.000 2.000 1.500 1.000
row 35 8.000 6.000 4.000 2.000 1.500 1.000
row 36 8.000 6.000 4.000 2.000 1.500 1.000
row 37 8.000 6.000 4.000 2.000 1.500 1.000
row 38 8.000 6.000 4.000 2.000 1.500 1.000
row 39 8.000 6.000 4.000 2.000 1.500 1.000
row 40 8.000 6.000 4.000 2.000 1.500 1.000
row 41 8.000 6.000 4.000 2.000 1.500 1.000
row 42 8.000 6.000 4.000 2.000 1.500 1.000
row 43 8.000 6.000 4.000 2.000 1.500 1.000
row 44 8.000 6.000 4.000 2.000 1.500 1.000
row 45 8.000 6.000 4.000 2.000 1.500 1.000
row 46 8.000 6.000 4.000 2.000 1.500 1.000
row 47 8.000 6.000 4.000 2.000 1.500 1.000
row 48 8.000 6.000 4.000 2.000 1.500 1.000
row 49 8.000 6.000 4.000 2.000 1.500 1.000
row 50 8.000 6.000 4.000 2.000 1.500 1.000
row 51 8.000 6.000 4.000 2.000 1.500 1.000
row 52 8.000 6.000 4.000 2.000 1.500 1.000
row 53 8.000 6.000 4.000 2.000 1.500 1.000
row 54 8.000 6.000 4.000 2.000 1.500 1.000
row 55 8.000 6.000 4.000 2.000 1.500 1.000
row 56 8.000 6.000 4.000 2.000 1.500 1.000
row 57 8.000 6.000 4.000 2.000 1.500 1.000
row 58 8.000 6.000 4.000 2.000 1.500 1.000
row 59 8.000 6.000 4.000 2.000 1.500 1.000
row 60 8.000 6.000 4.000 2.000 1.500 1.000
row 61 8.000 6.000 4.000 2.000 1.500 1.000
row 62 8.000 6.000 4.000 2.000 1.500 1.000
row 63 8.000 6.000 4.000 2.000 1.500 1.000
row 64 8.000 6.000 4.000 2.000 1.500 1.000
row 65 8.000 6.000 4.000 2.000 1.500 1.000
row 66 8.000 6.000 4.000 2.000 1.500 1.000
row 67 8.000 6.000 4.000 2.000 1.500 1.000
row 68 8.000 6.000 4.000 2.000 1.500 1.000
row 69 8.000 6.000 4.000 2.000 1.500 1.000
row 70 8.000 6.000 4.000 2.000 1.500 1.000
row 71 8.000 6.000 4.000 2.000 1.500 1.000
row 72 8.000 6.000 4.000 2.000 1.500 1.000
row 73 8.000 6.000 4.000 2.000 1.500 1.000
row 74 8.000 6.000 4.000 2.000 1.500 1.000
row 75 8.000 6.000 4.000 2.000 1.500 1.000
row 76 8.000 6.000 4.000 2.000 1.500 1.000
row 77 8.000 6.000 4.000 2.000 1.500 1.000
row 78 8.000 6.000 4.000 2.000 1.500 1.000
row 79 8.000 6.000 4.000 2.000 1.500 1.000
row 80 8.000 6.000 4.000 2.000 1.500 1.000
row 81 8.000 6.000 4.000 2.000 1.500 1.000
row 82 8.000 6.000 4.000 2.000 1.500 1.000
row 83 8.000 6.000 4.000 2.000 1.500 1.000
row 84 8.000 6.000 4.000 2.000 1.500 1.000
row 85 8.000 6.000 4.000 2.000 1.500 1.000
row 86 8.000 6.000 4.000 2.000 1.500 1.000
row 87 8.000 6.000 4.000 2.000 1.500 1.000
row 88 8.000 6.000 4.000 2.000 1.500 1.000
row 89 8.000 6.000 4.000 2.000 1.500 1.000
row 90 8.000 6.000 4.000 2.000 1.500 1.000
row 91 8.000 6.000 4.000 2.000 1.500 1.000
row 92 8.000 6.000 4.000 2.000 1.500 1.000
row 93 8.000 6.000 4.000 2.000 1.500 1.000
row 94 8.000 6.000 4.000 2.000 1.500 1.000
row 95 8.000 6.000 4.000 2.000 1.500 1.000
row 96 8.000 6.000 4.000 2.000 1.500 1.000
row 97 8.000 6.000 4.000 2.000 1.500 1.000
row 98 8.000 6.000 4.000 2.000 1.500 1.000
row 99 8.000 6.000 4.000 2.000 1.500 1.000
row 100 8.000 6.000 4.000 2.000 1.500 1.000
row 101 8.000 6.000 4.000 2.000 1.500 1.000
row 102 8.000 6.000 4.000 2.000 1.500 1.000
row 103 8.000 6.000 4.000 2.000 1.500 1.000
row 104 8.000 6.000 4.000 2.000 1.500 1.000
row 105 8.000 6.000 4.000 2.000 1.500 1.000
row 106 8.000 6.000 4.000 2.000 1.500 1.000
row 107 8.000 6.000 4.000 2.000 1.500 1.000
row 108 8.000 6.000 4.000 2.000 1.500 1.000
row 109 8.000 6.000 4.000 2.000 1.500 1.000
row 188 8.000 6.000 4.000 2.000 1.500 1.000
index XSWI unique DIAR
# AI tyre wear per lap per race and race length.
table WTIA 128
col DIAR uint 16
col 40SW float 32
col 80SW float 32
col 21SW float 32
col 52SW float 32
col 05SW float 32
col 00SW float 32
row 0 0.160 0.120 0.080 0.040 0.030 0.020
row 1 0.160 0.120 0.080 0.040 0.030 0.020
row 2 0.160 0.120 0.080 0.040 0.030 0.020
row 3 0.160 0.120 0.080 0.040 0.030 0.020
row 4 0.160 0.120 0.080 0.040 0.030 0.020
row 5 0.160 0.120 0.080 0.040 0.030 0.020
row 6 0.160 0.120 0.080 0.040 0.030 0.020
row 7 0.160 0.120 0.080 0.040 0.030 0.020
row 8 0.160 0.120 0.080 0.040 0.030 0.020
row 9 0.160 0.120 0.080 0.040 0.030 0.020
row 10 0.160 0.120 0.080 0.040 0.030 0.020
row 11 0.160 0.120 0.080 0.040 0.030 0.020
row 12 0.160 0.120 0.080 0.040 0.030 0.020
row 13 0.160 0.120 0.080 0.040 0.030 0.020
row 14 0.160 0.120 0.080 0.040 0.030 0.020
row 15 0.160 0.120 0.080 0.040 0.030 0.020
row 16 0.160 0.120 0.080 0.040 0.030 0.020
row 17 0.160 0.120 0.080 0.040 0.030 0.020
row 18 0.160 0.120 0.080 0.040 0.030 0.020
row 19 0.160 0.120 0.080 0.040 0.030 0.020
row 20 0.160 0.120 0.080 0.040 0.030 0.020
row 21 0.160 0.120 0.080 0.040 0.030 0.020
row 22 0.160 0.120 0.080 0.040 0.030 0.020
row 23 0.160 0.120 0.080 0.040 0.030 0.020
row 24 0.160 0.120 0.080 0.040 0.030 0.020
row 25 0.160 0.120 0.080 0.040 0.030 0.020
row 26 0.160 0.120 0.080 0.040 0.030 0.020
row 27 0.160 0.120 0.080 0.040 0.030 0.020
row 28 0.160 0.120 0.080 0.040 0.030 0.020
row 29 0.160 0.120 0.080 0.040 0.030 0.020
row 30 0.160 0.120 0.080 0.040 0.030 0.020
row 31 0.160 0.120 0.080 0.040 0.030 0.020
row 32 0.160 0.120 0.080 0.040 0.030 0.020
row 33 0.160 0.120 0.080 0.040 0.030 0.020
row 34 0.160 0.120 0.080 0.040 0.030 0.020
row 35 0.160 0.120 0.080 0.040 0.030 0.020
row 36 0.160 0.120 0.080 0.040 0.030 0.020
row 37 0.160 0.120 0.080 0.040 0.030 0.020
row 38 0.160 0.120 0.080 0.040 0.030 0.020
row 39 0.160 0.120 0.080 0.040 0.030 0.020
row 40 0.160 0.120 0.080 0.040 0.030 0.020
row 41 0.160 0.120 0.080 0.040 0.030 0.020
row 42 0.160 0.120 0.080 0.040 0.030 0.020
row 43 0.160 0.120 0.080 0.040 0.030 0.020
row 44 0.160 0.120 0.080 0.040 0.030 0.020
row 45 0.160 0.120 0.080 0.040 0.030 0.020
row 46 0.160 0.120 0.080 0.040 0.030 0.020
row 47 0.160 0.120 0.080 0.040 0.030 0.020
row 48 0.160 0.120 0.080 0.040 0.030 0.020
row 49 0.160 0.120 0.080 0.040 0.030 0.020
row 50 0.160 0.120 0.080 0.040 0.030 0.020
row 51 0.160 0.120 0.080 0.040 0.030 0.020
row 52 0.160 0.120 0.080 0.040 0.030 0.020
row 53 0.160 0.120 0.080 0.040 0.030 0.020
row 54 0.160 0.120 0.080 0.040 0.030 0.020
row 55 0.160 0.120 0.080 0.040 0.030 0.020
row 56 0.160 0.120 0.080 0.040 0.030 0.020
row 57 0.160 0.120 0.080 0.040 0.030 0.020
row 58 0.160 0.120 0.080 0.040 0.030 0.020
row 59 0.160 0.120 0.080 0.040 0.030 0.020
row 60 0.160 0.120 0.080 0.040 0.030 0.020
row 61 0.160 0.120 0.080 0.040 0.030 0.020
row 62 0.160 0.120 0.080 0.040 0.030 0.020
row 63 0.160 0.120 0.080 0.040 0.030 0.020
row 64 0.160 0.120 0.080 0.040 0.030 0.020
row 65 0.160 0.120 0.080 0.040 0.030 0.020
row 66 0.160 0.120 0.080 0.040 0.030 0.020
row 67 0.160 0.120 0.080 0.040 0.030 0.020
row 68 0.160 0.120 0.080 0.040 0.030 0.020
row 69 0.160 0.120 0.080 0.040 0.030 0.020
row 70 0.160 0.120 0.080 0.040 0.030 0.020
row 71 0.160 0.120 0.080 0.040 0.030 0.020
row 72 0.160 0.120 0.080 0.040 0.030 0.020
row 73 0.160 0.120 0.080 0.040 0.030 0.020
row 74 0.160 0.120 0.080 0.040 0.030 0.020
row 75 0.160 0.120 0.080 0.040 0.030 0.020
row 76 0.160 0.120 0.080 0.040 0.030 0.020
row 77 0.160 0.120 0.080 0.040 0.030 0.020
row 78 0.160 0.120 0.080 0.040 0.030 0.020
row 79 0.160 0.120 0.080 0.040 0.030 0.020
row 80 0.160 0.120 0.080 0.040 0.030 0.020
row 81 0.160 0.120 0.080 0.040 0.030 0.020
row 82 0.160 0.120 0.080 0.040 0.030 0.020
row 83 0.160 0.120 0.080 0.040 0.030 0.020
row 84 0.160 0.120 0.080 0.040 0.030 0.020
row 85 0.160 0.120 0.080 0.040 0.030 0.020
row 86 0.160 0.120 0.080 0.040 0.030 0.020
row 87 0.160 0.120 0.080 0.040 0.030 0.020
row 88 0.160 0.120 0.080 0.040 0.030 0.020
row 89 0.160 0.120 0.080 0.040 0.030 0.020
row 90 0.160 0.120 0.080 0.040 0.030 0.020
row 91 0.160 0.120 0.080 0.040 0.030 0.020
row 92 0.160 0.120 0.080 0.040 0.030 0.020
row 93 0.160 0.120 0.080 0.040 0.030 0.020
row 94 0.160 0.120 0.080 0.040 0.030 0.020
row 95 0.160 0.120 0.080 0.040 0.030 0.020
row 96 0.160 0.120 0.080 0.040 0.030 0.020
row 97 0.160 0.120 0.080 0.040 0.030 0.020
row 98 0.160 0.120 0.080 0.040 0.030 0.020
row 99 0.160 0.120 0.080 0.040 0.030 0.020
row 100 0.160 0.120 0.080 0.040 0.030 0.020
row 101 0.160 0.120 0.080 0.040 0.030 0.020
row 102 0.160 0.120 0.080 0.040 0.030 0.020
row 103 0.160 0.120 0.080 0.040 0.030 0.020
row 104 0.160 0.120 0.080 0.040 0.030 0.020
row 105 0.160 0.120 0.080 0.040 0.030 0.020
row 106 0.160 0.120 0.080 0.040 0.030 0.020
row 107 0.160 0.120 0.080 0.040 0.030 0.020
row 108 0.160 0.120 0.080 0.040 0.030 0.020
row 109 0.160 0.120 0.080 0.040 0.030 0.020
row 188 0.160 0.120 0.080 0.040 0.030 0.020
index XWTI unique DIAR
# AI tyre wear per lap in practice and happy hour, per race.
table WPIA 128
col DIAR uint 16
col LPWT float 32
row 0 0.020
row 1 0.020
row 2 0.020
row 3 0.020
row 4 0.020
row 5 0.020
row 6 0.020
row 7 0.020
row 8 0.020
row 9 0.020
row 10 0.020
row 11 0.020
row 12 0.020
row 13 0.020
row 14 0.020
row 15 0.020
row 16 0.020
row 17 0.020
row 18 0.020
row 19 0.020
row 20 0.020
row 21 0.020
row 22 0.020
row 23 0.020
row 24 0.020
row 25 0.020
row 26 0.020
row 27 0.020
row 28 0.020
row 29 0.020
row 30 0.020
row 31 0.020
row 32 0.020
row 33 0.020
row 34 0.020
row 35 0.020
row 36 0.020
row 37 0.020
row 38 0.020
row 39 0.020
row 40 0.020
row 41 0.020
row 42 0.020
row 43 0.020
row 44 0.020
row 45 0.020
row 46 0.020
row 47 0.020
row 48 0.020
row 49 0.020
row 50 0.020
row 51 0.020
row 52 0.020
row 53 0.020
row 54 0.020
row 55 0.020
row 56 0.020
row 57 0.020
row 58 0.020
row 59 0.020
row 60 0.020
row 61 0.020
row 62 0.020
row 63 0.020
row 64 0.020
row 65 0.020
row 66 0.020
row 67 0.020
row 68 0.020
row 69 0.020
row 70 0.020
row 71 0.020
row 72 0.020
row 73 0.020
row 74 0.020
row 75 0.020
row 76 0.020
row 77 0.020
row 78 0.020
row 79 0.020
row 80 0.020
row 81 0.020
row 82 0.020
row 83 0.020
row 84 0.020
row 85 0.020
row 86 0.020
row 87 0.020
row 88 0.020
row 89 0.020
row 90 0.020
row 91 0.020
row 92 0.020
row 93 0.020
row 94 0.020
row 95 0.020
row 96 0.020
row 97 0.020
row 98 0.020
row 99 0.020
row 100 0.020
row 101 0.020
row 102 0.020
row 103 0.020
row 104 0.020
row 105 0.020
row 106 0.020
row 107 0.020
row 108 0.020
row 109 0.020
row 188 0.020
index XWPI unique DIAR
# AI fuel per lap per race and race length, in tanks: at the quarter distance a tank
# lasts 20 laps, so a 50-lap race takes two or three stops.
table WFIA 128
col DIAR uint 16
col 40SW float 32
col 80SW float 32
col 21SW float 32
col 52SW float 32
col 05SW float 32
col 00SW float 32
row 0 0.200 0.150 0.100 0.050 0.0375 0.025
row 1 0.200 0.150 0.100 0.050 0.0375 0.025
row 2 0.200 0.150 0.100 0.050 0.0375 0.025
row 3 0.200 0.150 0.100 0.050 0.0375 0.025
row 4 0.200 0.150 0.100 0.050 0.0375 0.025
row 5 0.200 0.150 0.100 0.050 0.0375 0.025
row 6 0.200 0.150 0.100 0.050 0.0375 0.025
row 7 0.200 0.150 0.100 0.050 0.0375 0.025
row 8 0.200 0.150 0.100 0.050 0.0375 0.025
row 9 0.200 0.150 0.100 0.050 0.0375 0.025
row 10 0.200 0.150 0.100 0.050 0.0375 0.025
row 11 0.200 0.150 0.100 0.050 0.0375 0.025
row 12 0.200 0.150 0.100 0.050 0.0375 0.025
row 13 0.200 0.150 0.100 0.050 0.0375 0.025
row 14 0.200 0.150 0.100 0.050 0.0375 0.025
row 15 0.200 0.150 0.100 0.050 0.0375 0.025
row 16 0.200 0.150 0.100 0.050 0.0375 0.025
row 17 0.200 0.150 0.100 0.050 0.0375 0.025
row 18 0.200 0.150 0.100 0.050 0.0375 0.025
row 19 0.200 0.150 0.100 0.050 0.0375 0.025
row 20 0.200 0.150 0.100 0.050 0.0375 0.025
row 21 0.200 0.150 0.100 0.050 0.0375 0.025
row 22 0.200 0.150 0.100 0.050 0.0375 0.025
row 23 0.200 0.150 0.100 0.050 0.0375 0.025
row 24 0.200 0.150 0.100 0.050 0.0375 0.025
row 25 0.200 0.150 0.100 0.050 0.0375 0.025
row 26 0.200 0.150 0.100 0.050 0.0375 0.025
row 27 0.200 0.150 0.100 0.050 0.0375 0.025
row 28 0.200 0.150 0.100 0.050 0.0375 0.025
row 29 0.200 0.150 0.100 0.050 0.0375 0.025
row 30 0.200 0.150 0.100 0.050 0.0375 0.025
row 31 0.200 0.150 0.100 0.050 0.0375 0.025
row 32 0.200 0.150 0.100 0.050 0.0375 0.025
row 33 0.200 0.150 0.100 0.050 0.0375 0.025
row 34 0.200 0.150 0.100 0.050 0.0375 0.025
row 35 0.200 0.150 0.100 0.050 0.0375 0.025
row 36 0.200 0.150 0.100 0.050 0.0375 0.025
row 37 0.200 0.150 0.100 0.050 0.0375 0.025
row 38 0.200 0.150 0.100 0.050 0.0375 0.025
row 39 0.200 0.150 0.100 0.050 0.0375 0.025
row 40 0.200 0.150 0.100 0.050 0.0375 0.025
row 41 0.200 0.150 0.100 0.050 0.0375 0.025
row 42 0.200 0.150 0.100 0.050 0.0375 0.025
row 43 0.200 0.150 0.100 0.050 0.0375 0.025
row 44 0.200 0.150 0.100 0.050 0.0375 0.025
row 45 0.200 0.150 0.100 0.050 0.0375 0.025
row 46 0.200 0.150 0.100 0.050 0.0375 0.025
row 47 0.200 0.150 0.100 0.050 0.0375 0.025
row 48 0.200 0.150 0.100 0.050 0.0375 0.025
row 49 0.200 0.150 0.100 0.050 0.0375 0.025
row 50 0.200 0.150 0.100 0.050 0.0375 0.025
row 51 0.200 0.150 0.100 0.050 0.0375 0.025
row 52 0.200 0.150 0.100 0.050 0.0375 0.025
row 53 0.200 0.150 0.100 0.050 0.0375 0.025
row 54 0.200 0.150 0.100 0.050 0.0375 0.025
row 55 0.200 0.150 0.100 0.050 0.0375 0.025
row 56 0.200 0.150 0.100 0.050 0.0375 0.025
row 57 0.200 0.150 0.100 0.050 0.0375 0.025
row 58 0.200 0.150 0.100 0.050 0.0375 0.025
row 59 0.200 0.150 0.100 0.050 0.0375 0.025
row 60 0.200 0.150 0.100 0.050 0.0375 0.025
row 61 0.200 0.150 0.100 0.050 0.0375 0.025
row 62 0.200 0.150 0.100 0.050 0.0375 0.025
row 63 0.200 0.150 0.100 0.050 0.0375 0.025
row 64 0.200 0.150 0.100 0.050 0.0375 0.025
row 65 0.200 0.150 0.100 0.050 0.0375 0.025
row 66 0.200 0.150 0.100 0.050 0.0375 0.025
row 67 0.200 0.150 0.100 0.050 0.0375 0.025
row 68 0.200 0.150 0.100 0.050 0.0375 0.025
row 69 0.200 0.150 0.100 0.050 0.0375 0.025
row 70 0.200 0.150 0.100 0.050 0.0375 0.025
row 71 0.200 0.150 0.100 0.050 0.0375 0.025
row 72 0.200 0.150 0.100 0.050 0.0375 0.025
row 73 0.200 0.150 0.100 0.050 0.0375 0.025
row 74 0.200 0.150 0.100 0.050 0.0375 0.025
row 75 0.200 0.150 0.100 0.050 0.0375 0.025
row 76 0.200 0.150 0.100 0.050 0.0375 0.025
row 77 0.200 0.150 0.100 0.050 0.0375 0.025
row 78 0.200 0.150 0.100 0.050 0.0375 0.025
row 79 0.200 0.150 0.100 0.050 0.0375 0.025
row 80 0.200 0.150 0.100 0.050 0.0375 0.025
row 81 0.200 0.150 0.100 0.050 0.0375 0.025
row 82 0.200 0.150 0.100 0.050 0.0375 0.025
row 83 0.200 0.150 0.100 0.050 0.0375 0.025
row 84 0.200 0.150 0.100 0.050 0.0375 0.025
row 85 0.200 0.150 0.100 0.050 0.0375 0.025
row 86 0.200 0.150 0.100 0.050 0.0375 0.025
row 87 0.200 0.150 0.100 0.050 0.0375 0.025
row 88 0.200 0.150 0.100 0.050 0.0375 0.025
row 89 0.200 0.150 0.100 0.050 0.0375 0.025
row 90 0.200 0.150 0.100 0.050 0.0375 0.025
row 91 0.200 0.150 0.100 0.050 0.0375 0.025
row 92 0.200 0.150 0.100 0.050 0.0375 0.025
row 93 0.200 0.150 0.100 0.050 0.0375 0.025
row 94 0.200 0.150 0.100 0.050 0.0375 0.025
row 95 0.200 0.150 0.100 0.050 0.0375 0.025
row 96 0.200 0.150 0.100 0.050 0.0375 0.025
row 97 0.200 0.150 0.100 0.050 0.0375 0.025
row 98 0.200 0.150 0.100 0.050 0.0375 0.025
row 99 0.200 0.150 0.100 0.050 0.0375 0.025
row 100 0.200 0.150 0.100 0.050 0.0375 0.025
row 101 0.200 0.150 0.100 0.050 0.0375 0.025
row 102 0.200 0.150 0.100 0.050 0.0375 0.025
row 103 0.200 0.150 0.100 0.050 0.0375 0.025
row 104 0.200 0.150 0.100 0.050 0.0375 0.025
row 105 0.200 0.150 0.100 0.050 0.0375 0.025
row 106 0.200 0.150 0.100 0.050 0.0375 0.025
row 107 0.200 0.150 0.100 0.050 0.0375 0.025
row 108 0.200 0.150 0.100 0.050 0.0375 0.025
row 109 0.200 0.150 0.100 0.050 0.0375 0.025
row 188 0.200 0.150 0.100 0.050 0.0375 0.025
index XWFI unique DIAR
table MIRG 8             # grime per race length: percent
col NLRS int 8
col TCPG int 32
row 4 10
row 8 20
row 12 30
row 25 50
row 50 75
row 100 100
table LESR 8             # series rules: maximum racers of a points race
col SRES int 8
col RMUN int 32
row 0 43
row 1 29
row 2 29
row 3 29
row 4 29
# ---- Cars and drivers -----------------------------------------------------------
# Series 0: cars 0-55 (8 elite, 28 regular, 4 legend, 16 that fill the last
# places, so a field of 43 racers always fills); series 1-4: 30 cars each
# from 56; series 4 runs the production
# models 9-16 in turn; car 250 is the pace car; 251-255 are player-created cars;
# car 180 is a custom car of series 0 that no career owns (the quick race's
# custom category; not eligible, so it races only when a player picks it).
# Player 1 starts in car 0.
table SRAC 200            # cars: id, series, category, model, order, type, eligible
col DIRC uint 16
col SRES int 8
col TACD uint 8
col LDMC int 8
col POPD int 32
col PYTC uint 8
col CRCC uint 8
col DISN int 16
col DIOP uint 16
col DISD int 16
col MAND int 16
col IDRO int 32
col DMNC string 32           # car number text
col DPSD int 8             # driver ratings: speed, its spread, control, durability,
col RAVD int 8             # aggression, defence, pit crew quality
col LTCD int 8
col RUDD int 8
col RGAD int 8
col FEDD int 8
col QCPD int 8
col LESC uint 8             # driver-select order (255 hidden)
col MUNC int 16             # car number
col DIMT int 32            # racing team (created cars); cars 0-4 belong to the sample teams 1-5, whose crews wear uniforms 786 + 5 x team
col DOMV int 8             # the driver figure the front end shows for the car's driver (figure set; 0 the generic crew)
row 0 0 1 0 100 0 1 1 0 0 0 0 "1" 70 2 60 65 40 45 55 0 1 1 1
row 1 0 1 1 99 0 1 2 0 1 1 1 "2" 77 5 71 70 53 62 74 0 2 2 2
row 2 0 1 2 98 0 1 3 0 2 2 2 "3" 84 3 82 75 66 79 93 0 3 3 3
row 3 0 1 0 97 0 1 4 0 3 3 3 "4" 91 6 93 80 79 50 71 0 4 4 4
row 4 0 1 1 96 0 1 5 0 4 4 4 "5" 72 4 68 85 41 67 90 0 5 5 0
row 5 0 1 2 95 0 1 6 0 5 5 5 "6" 79 2 79 90 54 84 68 0 6 -1 0
row 6 0 1 0 94 0 1 7 0 6 6 6 "7" 86 5 90 95 67 55 87 0 7 -1 0
row 7 0 1 1 93 0 1 8 0 7 7 7 "8" 93 3 65 69 80 72 65 0 8 -1 0
row 8 0 0 2 92 0 1 9 0 8 8 8 "9" 74 6 76 74 42 89 84 0 9 -1 0
row 9 0 0 0 91 0 1 10 0 9 9 9 "10" 81 4 87 79 55 60 62 0 10 -1 0
row 10 0 0 1 90 0 1 11 0 10 10 10 "11" 88 2 62 84 68 77 81 0 11 -1 0
row 11 0 0 2 89 0 1 12 0 11 11 11 "12" 95 5 73 89 81 48 59 0 12 -1 0
row 12 0 0 0 88 0 1 13 0 12 12 12 "13" 76 3 84 94 43 65 78 0 13 -1 0
row 13 0 0 1 87 0 1 14 0 13 13 13 "14" 83 6 95 68 56 82 56 0 14 -1 0
row 14 0 0 2 86 0 1 15 0 14 14 14 "15" 90 4 70 73 69 53 75 0 15 -1 0
row 15 0 0 0 85 0 1 16 0 15 15 15 "16" 71 2 81 78 82 70 94 0 16 -1 0
row 16 0 0 1 84 0 1 17 0 16 16 16 "17" 78 5 92 83 44 87 72 0 17 -1 0
row 17 0 0 2 83 0 1 18 0 17 17 17 "18" 85 3 67 88 57 58 91 0 18 -1 0
row 18 0 0 0 82 0 1 19 0 18 18 18 "19" 92 6 78 93 70 75 69 0 19 -1 0
row 19 0 0 1 81 0 1 20 0 19 19 19 "20" 73 4 89 67 83 46 88 0 20 -1 0
row 20 0 0 2 80 0 1 21 0 20 20 20 "21" 80 2 64 72 45 63 66 0 21 -1 0
row 21 0 0 0 79 0 1 22 0 21 21 21 "22" 87 5 75 77 58 80 85 0 22 -1 0
row 22 0 0 1 78 0 1 23 0 22 22 22 "23" 94 3 86 82 71 51 63 0 23 -1 0
row 23 0 0 2 77 0 1 24 0 23 23 23 "24" 75 6 61 87 84 68 82 0 24 -1 0
row 24 0 0 0 76 0 1 25 0 24 24 24 "25" 82 4 72 92 46 85 60 0 25 -1 0
row 25 0 0 1 75 0 1 26 0 25 25 25 "26" 89 2 83 66 59 56 79 0 26 -1 0
row 26 0 0 2 74 0 1 27 0 26 26 26 "27" 70 5 94 71 72 73 57 0 27 -1 0
row 27 0 0 0 73 0 1 28 0 27 27 27 "28" 77 3 69 76 85 90 76 0 28 -1 0
row 28 0 0 1 72 0 1 29 0 28 28 28 "29" 84 6 80 81 47 61 95 0 29 -1 0
row 29 0 0 2 71 0 1 30 0 29 29 29 "30" 91 4 91 86 60 78 73 0 30 -1 0
row 30 0 0 0 70 0 1 31 0 30 30 30 "31" 72 2 66 91 73 49 92 0 31 -1 0
row 31 0 0 1 69 0 1 32 0 31 31 31 "32" 79 5 77 65 86 66 70 0 32 -1 0
row 32 0 0 2 68 0 1 33 0 32 32 32 "33" 86 3 88 70 48 83 89 0 33 -1 0
row 33 0 0 0 67 0 1 34 0 33 33 33 "34" 93 6 63 75 61 54 67 0 34 -1 0
row 34 0 0 1 66 0 1 35 0 34 34 34 "35" 74 4 74 80 74 71 86 0 35 -1 0
row 35 0 0 2 65 0 1 36 0 35 35 35 "36" 81 2 85 85 87 88 64 0 36 -1 0
row 36 0 2 0 64 0 0 37 0 36 36 36 "37" 88 5 60 90 49 59 83 0 37 -1 0
row 37 0 2 1 63 0 0 38 0 37 37 37 "38" 95 3 71 95 62 76 61 0 38 -1 0
row 38 0 2 2 62 0 0 39 0 38 38 38 "39" 76 6 82 69 75 47 80 0 39 -1 0
row 39 0 2 0 61 0 0 40 0 39 39 39 "40" 83 4 93 74 88 64 58 0 40 -1 0
row 40 0 3 1 60 0 1 41 0 40 40 40 "41" 90 2 68 79 50 81 77 0 41 -1 0
row 41 0 3 2 59 0 1 42 0 41 41 41 "42" 71 5 79 84 63 52 55 0 42 -1 0
row 42 0 3 0 58 0 1 43 0 42 42 42 "43" 78 3 90 89 76 69 74 0 43 -1 0
row 43 0 3 1 57 0 1 44 0 43 43 43 "44" 85 6 65 94 89 86 93 0 44 -1 0
row 44 0 3 2 56 0 1 45 0 44 44 44 "45" 92 4 76 68 51 57 71 0 45 -1 0
row 45 0 3 0 55 0 1 46 0 45 45 45 "46" 73 2 87 73 64 74 90 0 46 -1 0
row 46 0 3 1 54 0 1 47 0 46 46 46 "47" 80 5 62 78 77 45 68 0 47 -1 0
row 47 0 3 2 53 0 1 48 0 47 47 47 "48" 87 3 73 83 90 62 87 0 48 -1 0
row 48 0 3 0 52 0 1 49 0 0 0 48 "49" 94 6 84 88 52 79 65 0 49 -1 0
row 49 0 3 1 51 0 1 50 0 1 1 49 "50" 75 4 95 93 65 50 84 0 50 -1 0
row 50 0 3 2 50 0 1 51 0 2 2 50 "51" 82 2 70 67 78 67 62 0 51 -1 0
row 51 0 3 0 49 0 1 52 0 3 3 51 "52" 89 5 81 72 40 84 81 0 52 -1 0
row 52 0 3 1 48 0 1 53 0 4 4 52 "53" 70 3 92 77 53 55 59 0 53 -1 0
row 53 0 3 2 47 0 1 54 0 5 5 53 "54" 77 6 67 82 66 72 78 0 54 -1 0
row 54 0 3 0 46 0 1 55 0 6 6 54 "55" 84 4 78 87 79 89 56 0 55 -1 0
row 55 0 3 1 45 0 1 56 0 7 7 55 "56" 91 2 89 92 41 60 75 0 56 -1 0
row 56 1 1 0 100 0 1 57 0 8 8 56 "57" 72 5 64 66 54 77 94 0 57 -1 0
row 57 1 1 1 99 0 1 58 0 9 9 57 "58" 79 3 75 71 67 48 72 0 58 -1 0
row 58 1 1 2 98 0 1 59 0 10 10 58 "59" 86 6 86 76 80 65 91 0 59 -1 0
row 59 1 1 0 97 0 1 60 0 11 11 59 "60" 93 4 61 81 42 82 69 0 60 -1 0
row 60 1 0 1 96 0 1 61 0 12 12 60 "61" 74 2 72 86 55 53 88 0 61 -1 0
row 61 1 0 2 95 0 1 62 0 13 13 61 "62" 81 5 83 91 68 70 66 0 62 -1 0
row 62 1 0 0 94 0 1 63 0 14 14 62 "63" 88 3 94 65 81 87 85 0 63 -1 0
row 63 1 0 1 93 0 1 64 0 15 15 63 "64" 95 6 69 70 43 58 63 0 64 -1 0
row 64 1 0 2 92 0 1 65 0 16 16 64 "65" 76 4 80 75 56 75 82 0 65 -1 0
row 65 1 0 0 91 0 1 66 0 17 17 65 "66" 83 2 91 80 69 46 60 0 66 -1 0
row 66 1 0 1 90 0 1 67 0 18 18 66 "67" 90 5 66 85 82 63 79 0 67 -1 0
row 67 1 0 2 89 0 1 68 0 19 19 67 "68" 71 3 77 90 44 80 57 0 68 -1 0
row 68 1 0 0 88 0 1 69 0 20 20 68 "69" 78 6 88 95 57 51 76 0 69 -1 0
row 69 1 0 1 87 0 1 70 0 21 21 69 "70" 85 4 63 69 70 68 95 0 70 -1 0
row 70 1 0 2 86 0 1 71 0 22 22 70 "71" 92 2 74 74 83 85 73 0 71 -1 0
row 71 1 0 0 85 0 1 72 0 23 23 71 "72" 73 5 85 79 45 56 92 0 72 -1 0
row 72 1 0 1 84 0 1 73 0 24 24 72 "73" 80 3 60 84 58 73 70 0 73 -1 0
row 73 1 0 2 83 0 1 74 0 25 25 73 "74" 87 6 71 89 71 90 89 0 74 -1 0
row 74 1 0 0 82 0 1 75 0 26 26 74 "75" 94 4 82 94 84 61 67 0 75 -1 0
row 75 1 0 1 81 0 1 76 0 27 27 75 "76" 75 2 93 68 46 78 86 0 76 -1 0
row 76 1 0 2 80 0 1 77 0 28 28 76 "77" 82 5 68 73 59 49 64 0 77 -1 0
row 77 1 0 0 79 0 1 78 0 29 29 77 "78" 89 3 79 78 72 66 83 0 78 -1 0
row 78 1 0 1 78 0 1 79 0 30 30 78 "79" 70 6 90 83 85 83 61 0 79 -1 0
row 79 1 0 2 77 0 1 80 0 31 31 79 "80" 77 4 65 88 47 54 80 0 80 -1 0
row 80 1 0 0 76 0 1 81 0 32 32 80 "81" 84 2 76 93 60 71 58 0 81 -1 0
row 81 1 0 1 75 0 1 82 0 33 33 81 "82" 91 5 87 67 73 88 77 0 82 -1 0
row 82 1 0 2 74 0 1 83 0 34 34 82 "83" 72 3 62 72 86 59 55 0 83 -1 0
row 83 1 3 0 73 0 1 84 0 35 35 83 "84" 79 6 73 77 48 76 74 0 84 -1 0
row 84 1 3 1 72 0 1 85 0 36 36 84 "85" 86 4 84 82 61 47 93 0 85 -1 0
row 85 1 3 2 71 0 1 86 0 37 37 85 "86" 93 2 95 87 74 64 71 0 86 -1 0
row 86 2 1 0 100 0 1 87 0 38 38 86 "87" 74 5 70 92 87 81 90 0 87 -1 0
row 87 2 1 1 99 0 1 88 0 39 39 87 "88" 81 3 81 66 49 52 68 0 88 -1 0
row 88 2 1 2 98 0 1 89 0 40 40 88 "89" 88 6 92 71 62 69 87 0 89 -1 0
row 89 2 1 0 97 0 1 90 0 41 41 89 "90" 95 4 67 76 75 86 65 0 90 -1 0
row 90 2 0 1 96 0 1 91 0 42 42 90 "91" 76 2 78 81 88 57 84 0 91 -1 0
row 91 2 0 2 95 0 1 92 0 43 43 91 "92" 83 5 89 86 50 74 62 0 92 -1 0
row 92 2 0 0 94 0 1 93 0 44 44 92 "93" 90 3 64 91 63 45 81 0 93 -1 0
row 93 2 0 1 93 0 1 94 0 45 45 93 "94" 71 6 75 65 76 62 59 0 94 -1 0
row 94 2 0 2 92 0 1 95 0 46 46 94 "95" 78 4 86 70 89 79 78 0 95 -1 0
row 95 2 0 0 91 0 1 96 0 47 47 95 "96" 85 2 61 75 51 50 56 0 96 -1 0
row 96 2 0 1 90 0 1 97 0 0 0 96 "97" 92 5 72 80 64 67 75 0 97 -1 0
row 97 2 0 2 89 0 1 98 0 1 1 97 "98" 73 3 83 85 77 84 94 0 98 -1 0
row 98 2 0 0 88 0 1 99 0 2 2 98 "99" 80 6 94 90 90 55 72 0 99 -1 0
row 99 2 0 1 87 0 1 100 0 3 3 99 "100" 87 4 69 95 52 72 91 0 100 -1 0
row 100 2 0 2 86 0 1 101 0 4 4 100 "101" 94 2 80 69 65 89 69 0 101 -1 0
row 101 2 0 0 85 0 1 102 0 5 5 101 "102" 75 5 91 74 78 60 88 0 102 -1 0
row 102 2 0 1 84 0 1 103 0 6 6 102 "103" 82 3 66 79 40 77 66 0 103 -1 0
row 103 2 0 2 83 0 1 104 0 7 7 103 "104" 89 6 77 84 53 48 85 0 104 -1 0
row 104 2 0 0 82 0 1 105 0 8 8 104 "105" 70 4 88 89 66 65 63 0 105 -1 0
row 105 2 0 1 81 0 1 106 0 9 9 105 "106" 77 2 63 94 79 82 82 0 106 -1 0
row 106 2 0 2 80 0 1 107 0 10 10 106 "107" 84 5 74 68 41 53 60 0 107 -1 0
row 107 2 0 0 79 0 1 108 0 11 11 107 "108" 91 3 85 73 54 70 79 0 108 -1 0
row 108 2 0 1 78 0 1 109 0 12 12 108 "109" 72 6 60 78 67 87 57 0 109 -1 0
row 109 2 0 2 77 0 1 110 0 13 13 109 "110" 79 4 71 83 80 58 76 0 110 -1 0
row 110 2 0 0 76 0 1 111 0 14 14 110 "111" 86 2 82 88 42 75 95 0 111 -1 0
row 111 2 0 1 75 0 1 112 0 15 15 111 "112" 93 5 93 93 55 46 73 0 112 -1 0
row 112 2 0 2 74 0 1 113 0 16 16 112 "113" 74 3 68 67 68 63 92 0 113 -1 0
row 113 2 3 0 73 0 1 114 0 17 17 113 "114" 81 6 79 72 81 80 70 0 114 -1 0
row 114 2 3 1 72 0 1 115 0 18 18 114 "115" 88 4 90 77 43 51 89 0 115 -1 0
row 115 2 3 2 71 0 1 116 0 19 19 115 "116" 95 2 65 82 56 68 67 0 116 -1 0
row 116 3 1 0 100 0 1 117 0 20 20 116 "117" 76 5 76 87 69 85 86 0 117 -1 0
row 117 3 1 1 99 0 1 118 0 21 21 117 "118" 83 3 87 92 82 56 64 0 118 -1 0
row 118 3 1 2 98 0 1 119 0 22 22 118 "119" 90 6 62 66 44 73 83 0 119 -1 0
row 119 3 1 0 97 0 1 120 0 23 23 119 "120" 71 4 73 71 57 90 61 0 120 -1 0
row 120 3 0 1 96 0 1 121 0 24 24 120 "121" 78 2 84 76 70 61 80 0 121 -1 0
row 121 3 0 2 95 0 1 122 0 25 25 121 "122" 85 5 95 81 83 78 58 0 122 -1 0
row 122 3 0 0 94 0 1 123 0 26 26 122 "123" 92 3 70 86 45 49 77 0 123 -1 0
row 123 3 0 1 93 0 1 124 0 27 27 123 "124" 73 6 81 91 58 66 55 0 124 -1 0
row 124 3 0 2 92 0 1 125 0 28 28 124 "125" 80 4 92 65 71 83 74 0 125 -1 0
row 125 3 0 0 91 0 1 126 0 29 29 125 "126" 87 2 67 70 84 54 93 0 126 -1 0
row 126 3 0 1 90 0 1 127 0 30 30 126 "127" 94 5 78 75 46 71 71 0 127 -1 0
row 127 3 0 2 89 0 1 128 0 31 31 127 "128" 75 3 89 80 59 88 90 0 128 -1 0
row 128 3 0 0 88 0 1 129 0 32 32 128 "129" 82 6 64 85 72 59 68 0 129 -1 0
row 129 3 0 1 87 0 1 130 0 33 33 129 "130" 89 4 75 90 85 76 87 0 130 -1 0
row 130 3 0 2 86 0 1 131 0 34 34 130 "131" 70 2 86 95 47 47 65 0 131 -1 0
row 131 3 0 0 85 0 1 132 0 35 35 131 "132" 77 5 61 69 60 64 84 0 132 -1 0
row 132 3 0 1 84 0 1 133 0 36 36 132 "133" 84 3 72 74 73 81 62 0 133 -1 0
row 133 3 0 2 83 0 1 134 0 37 37 133 "134" 91 6 83 79 86 52 81 0 134 -1 0
row 134 3 0 0 82 0 1 135 0 38 38 134 "135" 72 4 94 84 48 69 59 0 135 -1 0
row 135 3 0 1 81 0 1 136 0 39 39 135 "136" 79 2 69 89 61 86 78 0 136 -1 0
row 136 3 0 2 80 0 1 137 0 40 40 136 "137" 86 5 80 94 74 57 56 0 137 -1 0
row 137 3 0 0 79 0 1 138 0 41 41 137 "138" 93 3 91 68 87 74 75 0 138 -1 0
row 138 3 0 1 78 0 1 139 0 42 42 138 "139" 74 6 66 73 49 45 94 0 139 -1 0
row 139 3 0 2 77 0 1 140 0 43 43 139 "140" 81 4 77 78 62 62 72 0 140 -1 0
row 140 3 0 0 76 0 1 141 0 44 44 140 "141" 88 2 88 83 75 79 91 0 141 -1 0
row 141 3 0 1 75 0 1 142 0 45 45 141 "142" 95 5 63 88 88 50 69 0 142 -1 0
row 142 3 0 2 74 0 1 143 0 46 46 142 "143" 76 3 74 93 50 67 88 0 143 -1 0
row 143 3 3 0 73 0 1 144 0 47 47 143 "144" 83 6 85 67 63 84 66 0 144 -1 0
row 144 3 3 1 72 0 1 145 0 0 0 144 "145" 90 4 60 72 76 55 85 0 145 -1 0
row 145 3 3 2 71 0 1 146 0 1 1 145 "146" 71 2 71 77 89 72 63 0 146 -1 0
row 146 4 1 9 100 0 1 147 0 2 2 146 "147" 78 5 82 82 51 89 82 0 147 -1 0
row 147 4 1 10 99 0 1 148 0 3 3 147 "148" 85 3 93 87 64 60 60 0 148 -1 0
row 148 4 1 11 98 0 1 149 0 4 4 148 "149" 92 6 68 92 77 77 79 0 149 -1 0
row 149 4 1 12 97 0 1 150 0 5 5 149 "150" 73 4 79 66 90 48 57 0 150 -1 0
row 150 4 0 13 96 0 1 151 0 6 6 150 "151" 80 2 90 71 52 65 76 0 151 -1 0
row 151 4 0 14 95 0 1 152 0 7 7 151 "152" 87 5 65 76 65 82 95 0 152 -1 0
row 152 4 0 15 94 0 1 153 0 8 8 152 "153" 94 3 76 81 78 53 73 0 153 -1 0
row 153 4 0 16 93 0 1 154 0 9 9 153 "154" 75 6 87 86 40 70 92 0 154 -1 0
row 154 4 0 9 92 0 1 155 0 10 10 154 "155" 82 4 62 91 53 87 70 0 155 -1 0
row 155 4 0 10 91 0 1 156 0 11 11 155 "156" 89 2 73 65 66 58 89 0 156 -1 0
row 156 4 0 11 90 0 1 157 0 12 12 156 "157" 70 5 84 70 79 75 67 0 157 -1 0
row 157 4 0 12 89 0 1 158 0 13 13 157 "158" 77 3 95 75 41 46 86 0 158 -1 0
row 158 4 0 13 88 0 1 159 0 14 14 158 "159" 84 6 70 80 54 63 64 0 159 -1 0
row 159 4 0 14 87 0 1 160 0 15 15 159 "160" 91 4 81 85 67 80 83 0 160 -1 0
row 160 4 0 15 86 0 1 161 0 16 16 160 "161" 72 2 92 90 80 51 61 0 161 -1 0
row 161 4 0 16 85 0 1 162 0 17 17 161 "162" 79 5 67 95 42 68 80 0 162 -1 0
row 162 4 0 9 84 0 1 163 0 18 18 162 "163" 86 3 78 69 55 85 58 0 163 -1 0
row 163 4 0 10 83 0 1 164 0 19 19 163 "164" 93 6 89 74 68 56 77 0 164 -1 0
row 164 4 0 11 82 0 1 165 0 20 20 164 "165" 74 4 64 79 81 73 55 0 165 -1 0
row 165 4 0 12 81 0 1 166 0 21 21 165 "166" 81 2 75 84 43 90 74 0 166 -1 0
row 166 4 0 13 80 0 1 167 0 22 22 166 "167" 88 5 86 89 56 61 93 0 167 -1 0
row 167 4 0 14 79 0 1 168 0 23 23 167 "168" 95 3 61 94 69 78 71 0 168 -1 0
row 168 4 0 15 78 0 1 169 0 24 24 168 "169" 76 6 72 68 82 49 90 0 169 -1 0
row 169 4 0 16 77 0 1 170 0 25 25 169 "170" 83 4 83 73 44 66 68 0 170 -1 0
row 170 4 0 9 76 0 1 171 0 26 26 170 "171" 90 2 94 78 57 83 87 0 171 -1 0
row 171 4 0 10 75 0 1 172 0 27 27 171 "172" 71 5 69 83 70 54 65 0 172 -1 0
row 172 4 0 11 74 0 1 173 0 28 28 172 "173" 78 3 80 88 83 71 84 0 173 -1 0
row 173 4 3 12 73 0 1 174 0 29 29 173 "174" 85 6 91 93 45 88 62 0 174 -1 0
row 174 4 3 13 72 0 1 175 0 30 30 174 "175" 92 4 66 67 58 59 81 0 175 -1 0
row 175 4 3 14 71 0 1 176 0 31 31 175 "176" 73 2 77 72 71 76 59 0 176 -1 0
row 180 0 0 0 0 3 1 181 0 11 11 4321 "88" 80 4 80 80 80 80 70 0 88 -1 0
row 250 0 0 0 0 4 1 251 0 10 10 250 "251" 78 2 74 75 77 63 90 0 251 -1 0
row 251 0 0 0 0 3 1 252 0 11 11 4321 "252" 85 5 85 80 90 80 68 0 252 1 0
row 252 1 0 0 0 3 1 253 0 12 12 4321 "253" 92 3 60 85 52 51 87 0 253 2 0
row 253 2 0 0 0 3 1 254 0 13 13 4321 "254" 73 6 71 90 65 68 65 0 254 3 0
row 254 3 0 0 0 3 1 255 0 14 14 4321 "255" 80 4 82 95 78 85 84 0 255 4 0
row 255 4 0 15 0 3 1 256 0 15 15 4321 "256" 87 2 93 69 40 56 62 0 256 5 0
index XCRC unique DIRC
table CRAC 200            # career backup of SRAC (the career moves popularity between cars)
col DIRC uint 16
col SRES int 8
col TACD uint 8
col LDMC int 8
col POPD int 32
col PYTC uint 8
col CRCC uint 8
col DISN int 16
col DIOP uint 16
col DISD int 16
col MAND int 16
col IDRO int 32
col DMNC string 32           # car number text
col DPSD int 8
col RAVD int 8
col LTCD int 8
col RUDD int 8
col RGAD int 8
col FEDD int 8
col QCPD int 8
col LESC uint 8
col MUNC int 16
table PMRC 200            # car-driver map: car, driver, player slot (-2 free), skin, state, eligible
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
col YTER int 16            # year of the last status change
col RYKR int 16            # rookie year
col SAFC int 32            # an AI driver's fan support
row 0 100 0 0 -1 1 2003 0 50
row 1 101 -2 0 -1 1 2003 0 50
row 2 102 -2 0 -1 1 2003 0 50
row 3 103 -2 0 -1 1 2003 0 50
row 4 104 -2 0 -1 1 2003 0 50
row 5 105 -2 0 -1 1 2003 0 50
row 6 106 -2 0 -1 1 2003 0 50
row 7 107 -2 0 -1 1 2003 0 50
row 8 108 -2 0 -1 1 2003 0 50
row 9 109 -2 0 -1 1 2003 0 50
row 10 110 -2 0 -1 1 2003 0 50
row 11 111 -2 0 -1 1 2003 0 50
row 12 112 -2 0 -1 1 2003 0 50
row 13 113 -2 0 -1 1 2003 0 50
row 14 114 -2 0 -1 1 2003 0 50
row 15 115 -2 0 -1 1 2003 0 50
row 16 116 -2 0 -1 1 2003 0 50
row 17 117 -2 0 -1 1 2003 0 50
row 18 118 -2 0 -1 1 2003 0 50
row 19 119 -2 0 -1 1 2003 0 50
row 20 120 -2 0 -1 1 2003 0 50
row 21 121 -2 0 -1 1 2003 0 50
row 22 122 -2 0 -1 1 2003 0 50
row 23 123 -2 0 -1 1 2003 0 50
row 24 124 -2 0 -1 1 2003 0 50
row 25 125 -2 0 -1 1 2003 0 50
row 26 126 -2 0 -1 1 2003 0 50
row 27 127 -2 0 -1 1 2003 0 50
row 28 128 -2 0 -1 1 2003 0 50
row 29 129 -2 0 -1 1 2003 0 50
row 30 130 -2 0 -1 1 2003 0 50
row 31 131 -2 0 -1 1 2003 0 50
row 32 132 -2 0 -1 1 2003 0 50
row 33 5 -2 0 -1 1 2003 0 50
row 34 6 -2 0 -1 1 2003 0 50
row 35 8 -2 0 -1 1 2003 0 50
row 36 136 -2 0 -1 0 2003 0 50
row 37 137 -2 0 -1 0 2003 0 50
row 38 138 -2 0 -1 0 2003 0 50
row 39 139 -2 0 -1 0 2003 0 50
row 40 140 -2 0 -1 1 2003 0 50
row 41 141 -2 0 -1 1 2003 0 50
row 42 142 -2 0 -1 1 2003 0 50
row 43 143 -2 0 -1 1 2003 0 50
row 44 144 -2 0 -1 1 2003 0 50
row 45 145 -2 0 -1 1 2003 0 50
row 46 146 -2 0 -1 1 2003 0 50
row 47 147 -2 0 -1 1 2003 0 50
row 48 148 -2 0 -1 1 2003 0 50
row 49 149 -2 0 -1 1 2003 0 50
row 50 150 -2 0 -1 1 2003 0 50
row 51 151 -2 0 -1 1 2003 0 50
row 52 152 -2 0 -1 1 2003 0 50
row 53 153 -2 0 -1 1 2003 0 50
row 54 154 -2 0 -1 1 2003 0 50
row 55 155 -2 0 -1 1 2003 0 50
row 56 156 -2 0 -1 1 2003 0 50
row 57 157 -2 0 -1 1 2003 0 50
row 58 158 -2 0 -1 1 2003 0 50
row 59 159 -2 0 -1 1 2003 0 50
row 60 160 -2 0 -1 1 2003 0 50
row 61 161 -2 0 -1 1 2003 0 50
row 62 162 -2 0 -1 1 2003 0 50
row 63 163 -2 0 -1 1 2003 0 50
row 64 164 -2 0 -1 1 2003 0 50
row 65 165 -2 0 -1 1 2003 0 50
row 66 166 -2 0 -1 1 2003 0 50
row 67 167 -2 0 -1 1 2003 0 50
row 68 168 -2 0 -1 1 2003 0 50
row 69 169 -2 0 -1 1 2003 0 50
row 70 170 -2 0 -1 1 2003 0 50
row 71 171 -2 0 -1 1 2003 0 50
row 72 172 -2 0 -1 1 2003 0 50
row 73 173 -2 0 -1 1 2003 0 50
row 74 174 -2 0 -1 1 2003 0 50
row 75 175 -2 0 -1 1 2003 0 50
row 76 176 -2 0 -1 1 2003 0 50
row 77 177 -2 0 -1 1 2003 0 50
row 78 178 -2 0 -1 1 2003 0 50
row 79 179 -2 0 -1 1 2003 0 50
row 80 180 -2 0 -1 1 2003 0 50
row 81 181 -2 0 -1 1 2003 0 50
row 82 182 -2 0 -1 1 2003 0 50
row 83 183 -2 0 -1 1 2003 0 50
row 84 184 -2 0 -1 1 2003 0 50
row 85 185 -2 0 -1 1 2003 0 50
row 86 186 -2 0 -1 1 2003 0 50
row 87 187 -2 0 -1 1 2003 0 50
row 88 188 -2 0 -1 1 2003 0 50
row 89 189 -2 0 -1 1 2003 0 50
row 90 190 -2 0 -1 1 2003 0 50
row 91 191 -2 0 -1 1 2003 0 50
row 92 192 -2 0 -1 1 2003 0 50
row 93 193 -2 0 -1 1 2003 0 50
row 94 194 -2 0 -1 1 2003 0 50
row 95 195 -2 0 -1 1 2003 0 50
row 96 196 -2 0 -1 1 2003 0 50
row 97 197 -2 0 -1 1 2003 0 50
row 98 198 -2 0 -1 1 2003 0 50
row 99 199 -2 0 -1 1 2003 0 50
row 100 200 -2 0 -1 1 2003 0 50
row 101 201 -2 0 -1 1 2003 0 50
row 102 202 -2 0 -1 1 2003 0 50
row 103 203 -2 0 -1 1 2003 0 50
row 104 204 -2 0 -1 1 2003 0 50
row 105 205 -2 0 -1 1 2003 0 50
row 106 206 -2 0 -1 1 2003 0 50
row 107 207 -2 0 -1 1 2003 0 50
row 108 208 -2 0 -1 1 2003 0 50
row 109 209 -2 0 -1 1 2003 0 50
row 110 210 -2 0 -1 1 2003 0 50
row 111 211 -2 0 -1 1 2003 0 50
row 112 212 -2 0 -1 1 2003 0 50
row 113 213 -2 0 -1 1 2003 0 50
row 114 214 -2 0 -1 1 2003 0 50
row 115 215 -2 0 -1 1 2003 0 50
row 116 216 -2 0 -1 1 2003 0 50
row 117 217 -2 0 -1 1 2003 0 50
row 118 218 -2 0 -1 1 2003 0 50
row 119 219 -2 0 -1 1 2003 0 50
row 120 220 -2 0 -1 1 2003 0 50
row 121 221 -2 0 -1 1 2003 0 50
row 122 222 -2 0 -1 1 2003 0 50
row 123 223 -2 0 -1 1 2003 0 50
row 124 224 -2 0 -1 1 2003 0 50
row 125 225 -2 0 -1 1 2003 0 50
row 126 226 -2 0 -1 1 2003 0 50
row 127 227 -2 0 -1 1 2003 0 50
row 128 228 -2 0 -1 1 2003 0 50
row 129 229 -2 0 -1 1 2003 0 50
row 130 230 -2 0 -1 1 2003 0 50
row 131 231 -2 0 -1 1 2003 0 50
row 132 232 -2 0 -1 1 2003 0 50
row 133 233 -2 0 -1 1 2003 0 50
row 134 234 -2 0 -1 1 2003 0 50
row 135 235 -2 0 -1 1 2003 0 50
row 136 236 -2 0 -1 1 2003 0 50
row 137 237 -2 0 -1 1 2003 0 50
row 138 238 -2 0 -1 1 2003 0 50
row 139 239 -2 0 -1 1 2003 0 50
row 140 240 -2 0 -1 1 2003 0 50
row 141 241 -2 0 -1 1 2003 0 50
row 142 242 -2 0 -1 1 2003 0 50
row 143 243 -2 0 -1 1 2003 0 50
row 144 244 -2 0 -1 1 2003 0 50
row 145 245 -2 0 -1 1 2003 0 50
row 146 246 -2 0 -1 1 2003 0 50
row 147 247 -2 0 -1 1 2003 0 50
row 148 248 -2 0 -1 1 2003 0 50
row 149 249 -2 0 -1 1 2003 0 50
row 150 250 -2 0 -1 1 2003 0 50
row 151 251 -2 0 -1 1 2003 0 50
row 152 252 -2 0 -1 1 2003 0 50
row 153 253 -2 0 -1 1 2003 0 50
row 154 254 -2 0 -1 1 2003 0 50
row 155 255 -2 0 -1 1 2003 0 50
row 156 256 -2 0 -1 1 2003 0 50
row 157 257 -2 0 -1 1 2003 0 50
row 158 258 -2 0 -1 1 2003 0 50
row 159 259 -2 0 -1 1 2003 0 50
row 160 260 -2 0 -1 1 2003 0 50
row 161 261 -2 0 -1 1 2003 0 50
row 162 262 -2 0 -1 1 2003 0 50
row 163 263 -2 0 -1 1 2003 0 50
row 164 264 -2 0 -1 1 2003 0 50
row 165 265 -2 0 -1 1 2003 0 50
row 166 266 -2 0 -1 1 2003 0 50
row 167 267 -2 0 -1 1 2003 0 50
row 168 268 -2 0 -1 1 2003 0 50
row 169 269 -2 0 -1 1 2003 0 50
row 170 270 -2 0 -1 1 2003 0 50
row 171 271 -2 0 -1 1 2003 0 50
row 172 272 -2 0 -1 1 2003 0 50
row 173 273 -2 0 -1 1 2003 0 50
row 174 274 -2 0 -1 1 2003 0 50
row 175 275 -2 0 -1 1 2003 0 50
row 180 280 -2 0 -1 0 2003 0 50
row 250 350 -2 0 -1 1 2003 0 50
row 251 351 -2 0 -1 1 2003 0 50
row 252 352 -2 0 -1 1 2003 0 50
row 253 353 -2 0 -1 1 2003 0 50
row 254 354 -2 0 -1 1 2003 0 50
row 255 355 -2 0 -1 1 2003 0 50
index XPMR unique DIRC
table RVRD 200            # drivers: id, first name, last name, birth date, home town
col DIRD int 32
col MANF string 128
col MANL string 128
col TADB uint 8            # birth day (1-28), month (1-12), year
col NOMB uint 8
col REYB int 16
col YTIC string 160        # home town (at most 19 characters) and its state's abbreviation
col TATS string 32
# Three drivers of the top series whose style tasks name them (cars 33-35).
row 5 "Tamsin" "Orlay" 3 3 1976 "Brackwater" "QR"
row 6 "Corvin" "Hallowick" 19 10 1969 "Saltmere" "JQ"
row 8 "Ilsa" "Pennock" 27 5 1981 "Dunholt" "FV"
row 100 "Arlo" "Ashgrove" 1 9 1962 "Veltmoor" "QR"
row 101 "Hollis" "Larkspur" 8 2 1973 "Winterlash" "JQ"
row 102 "Orrin" "Whitlock" 15 7 1962 "Marrowby" "FV"
row 103 "Vance" "Ivesmoor" 22 12 1973 "Thistlebury" "VX"
row 104 "Dorian" "Thistlewood" 1 5 1962 "Yarrowick" "XT"
row 105 "Kira" "Fallowby" 8 10 1973 "Oxtavia" "YD"
row 106 "Cade" "Quenby" 15 3 1962 "Pellcaster" "ZN"
row 107 "Jory" "Coldmere" 22 8 1973 "Quarrendale" "WQ"
row 108 "Quill" "Netherby" 1 1 1962 "Sorrelmont" "QR"
row 109 "Yates" "Zellwood" 8 6 1973 "Quillon Falls" "JQ"
row 110 "Flint" "Kettleby" 15 11 1962 "Emberlow" "FV"
row 111 "Maren" "Vexley" 22 4 1973 "Fenwhistle" "VX"
row 112 "Emrys" "Hallowell" 1 9 1962 "Vexham Bend" "XT"
row 113 "Lyle" "Saltmarsh" 8 2 1973 "Ravensmoot" "YD"
row 114 "Soren" "Eskerby" 15 7 1962 "Ostrevan" "ZN"
row 115 "Ansel" "Pellwright" 22 12 1973 "Brindlecross" "WQ"
row 116 "Halden" "Brackwater" 1 5 1962 "Harrowvane" "QR"
row 117 "Odette" "Marrowby" 8 10 1973 "Saltmarrow" "JQ"
row 118 "Gage" "Yarrowby" 15 3 1962 "Caddleford" "FV"
row 119 "Nils" "Jarrowby" 22 8 1973 "Tallowgate" "VX"
row 120 "Ulric" "Underhill" 1 1 1962 "Coldwater Gap" "XT"
row 121 "Corin" "Greythorn" 8 6 1973 "Drummerly" "YD"
row 122 "Juno" "Rookwell" 15 11 1962 "Greyquill" "ZN"
row 123 "Bram" "Dunholt" 22 4 1973 "Juniper Sluice" "WQ"
row 124 "Ivo" "Oakhollow" 1 9 1962 "Veltmoor" "VX"
row 125 "Pike" "Ashgrove" 8 2 1973 "Winterlash" "XT"
row 126 "Wren" "Larkspur" 15 7 1962 "Marrowby" "YD"
row 127 "Ellis" "Whitlock" 22 12 1973 "Thistlebury" "ZN"
row 128 "Lorne" "Ivesmoor" 1 5 1962 "Yarrowick" "WQ"
row 129 "Dax" "Thistlewood" 8 10 1973 "Oxtavia" "QR"
row 130 "Kell" "Fallowby" 15 3 1962 "Pellcaster" "JQ"
row 131 "Rhett" "Quenby" 22 8 1973 "Quarrendale" "FV"
row 132 "Zane" "Coldmere" 1 1 1962 "Sorrelmont" "VX"
row 133 "Garrick" "Netherby" 8 6 1973 "Quillon Falls" "XT"
row 134 "Nesta" "Zellwood" 15 11 1962 "Emberlow" "YD"
row 135 "Fenn" "Kettleby" 22 4 1973 "Fenwhistle" "ZN"
row 136 "Mace" "Vexley" 1 9 1962 "Vexham Bend" "WQ"
row 137 "Tait" "Hallowell" 8 2 1973 "Ravensmoot" "QR"
row 138 "Bexley" "Saltmarsh" 15 7 1962 "Ostrevan" "JQ"
row 139 "Ines" "Eskerby" 22 12 1973 "Brindlecross" "FV"
row 140 "Arlo" "Quenby" 1 5 1962 "Harrowvane" "VX"
row 141 "Hollis" "Coldmere" 8 10 1973 "Saltmarrow" "XT"
row 142 "Orrin" "Netherby" 15 3 1962 "Caddleford" "YD"
row 143 "Vance" "Zellwood" 22 8 1973 "Tallowgate" "ZN"
row 144 "Dorian" "Kettleby" 1 1 1962 "Coldwater Gap" "WQ"
row 145 "Kira" "Vexley" 8 6 1973 "Drummerly" "QR"
row 146 "Cade" "Hallowell" 15 11 1962 "Greyquill" "JQ"
row 147 "Jory" "Saltmarsh" 22 4 1973 "Juniper Sluice" "FV"
row 148 "Quill" "Eskerby" 1 9 1962 "Veltmoor" "ZN"
row 149 "Yates" "Pellwright" 8 2 1973 "Winterlash" "WQ"
row 150 "Flint" "Brackwater" 15 7 1962 "Marrowby" "QR"
row 151 "Maren" "Marrowby" 22 12 1973 "Thistlebury" "JQ"
row 152 "Emrys" "Yarrowby" 1 5 1962 "Yarrowick" "FV"
row 153 "Lyle" "Jarrowby" 8 10 1973 "Oxtavia" "VX"
row 154 "Soren" "Underhill" 15 3 1962 "Pellcaster" "XT"
row 155 "Ansel" "Greythorn" 22 8 1973 "Quarrendale" "YD"
row 156 "Halden" "Rookwell" 1 1 1962 "Sorrelmont" "ZN"
row 157 "Odette" "Dunholt" 8 6 1973 "Quillon Falls" "WQ"
row 158 "Gage" "Oakhollow" 15 11 1962 "Emberlow" "QR"
row 159 "Nils" "Ashgrove" 22 4 1973 "Fenwhistle" "JQ"
row 160 "Ulric" "Larkspur" 1 9 1962 "Vexham Bend" "FV"
row 161 "Corin" "Whitlock" 8 2 1973 "Ravensmoot" "VX"
row 162 "Juno" "Ivesmoor" 15 7 1962 "Ostrevan" "XT"
row 163 "Bram" "Thistlewood" 22 12 1973 "Brindlecross" "YD"
row 164 "Ivo" "Fallowby" 1 5 1962 "Harrowvane" "ZN"
row 165 "Pike" "Quenby" 8 10 1973 "Saltmarrow" "WQ"
row 166 "Wren" "Coldmere" 15 3 1962 "Caddleford" "QR"
row 167 "Ellis" "Netherby" 22 8 1973 "Tallowgate" "JQ"
row 168 "Lorne" "Zellwood" 1 1 1962 "Coldwater Gap" "FV"
row 169 "Dax" "Kettleby" 8 6 1973 "Drummerly" "VX"
row 170 "Kell" "Vexley" 15 11 1962 "Greyquill" "XT"
row 171 "Rhett" "Hallowell" 22 4 1973 "Juniper Sluice" "YD"
row 172 "Zane" "Saltmarsh" 1 9 1962 "Veltmoor" "JQ"
row 173 "Garrick" "Eskerby" 8 2 1973 "Winterlash" "FV"
row 174 "Nesta" "Pellwright" 15 7 1962 "Marrowby" "VX"
row 175 "Fenn" "Brackwater" 22 12 1973 "Thistlebury" "XT"
row 176 "Mace" "Marrowby" 1 5 1962 "Yarrowick" "YD"
row 177 "Tait" "Yarrowby" 8 10 1973 "Oxtavia" "ZN"
row 178 "Bexley" "Jarrowby" 15 3 1962 "Pellcaster" "WQ"
row 179 "Ines" "Underhill" 22 8 1973 "Quarrendale" "QR"
row 180 "Arlo" "Hallowell" 1 1 1962 "Sorrelmont" "JQ"
row 181 "Hollis" "Saltmarsh" 8 6 1973 "Quillon Falls" "FV"
row 182 "Orrin" "Eskerby" 15 11 1962 "Emberlow" "VX"
row 183 "Vance" "Pellwright" 22 4 1973 "Fenwhistle" "XT"
row 184 "Dorian" "Brackwater" 1 9 1962 "Vexham Bend" "YD"
row 185 "Kira" "Marrowby" 8 2 1973 "Ravensmoot" "ZN"
row 186 "Cade" "Yarrowby" 15 7 1962 "Ostrevan" "WQ"
row 187 "Jory" "Jarrowby" 22 12 1973 "Brindlecross" "QR"
row 188 "Quill" "Underhill" 1 5 1962 "Harrowvane" "JQ"
row 189 "Yates" "Greythorn" 8 10 1973 "Saltmarrow" "FV"
row 190 "Flint" "Rookwell" 15 3 1962 "Caddleford" "VX"
row 191 "Maren" "Dunholt" 22 8 1973 "Tallowgate" "XT"
row 192 "Emrys" "Oakhollow" 1 1 1962 "Coldwater Gap" "YD"
row 193 "Lyle" "Ashgrove" 8 6 1973 "Drummerly" "ZN"
row 194 "Soren" "Larkspur" 15 11 1962 "Greyquill" "WQ"
row 195 "Ansel" "Whitlock" 22 4 1973 "Juniper Sluice" "QR"
row 196 "Halden" "Ivesmoor" 1 9 1962 "Veltmoor" "XT"
row 197 "Odette" "Thistlewood" 8 2 1973 "Winterlash" "YD"
row 198 "Gage" "Fallowby" 15 7 1962 "Marrowby" "ZN"
row 199 "Nils" "Quenby" 22 12 1973 "Thistlebury" "WQ"
row 200 "Ulric" "Coldmere" 1 5 1962 "Yarrowick" "QR"
row 201 "Corin" "Netherby" 8 10 1973 "Oxtavia" "JQ"
row 202 "Juno" "Zellwood" 15 3 1962 "Pellcaster" "FV"
row 203 "Bram" "Kettleby" 22 8 1973 "Quarrendale" "VX"
row 204 "Ivo" "Vexley" 1 1 1962 "Sorrelmont" "XT"
row 205 "Pike" "Hallowell" 8 6 1973 "Quillon Falls" "YD"
row 206 "Wren" "Saltmarsh" 15 11 1962 "Emberlow" "ZN"
row 207 "Ellis" "Eskerby" 22 4 1973 "Fenwhistle" "WQ"
row 208 "Lorne" "Pellwright" 1 9 1962 "Vexham Bend" "QR"
row 209 "Dax" "Brackwater" 8 2 1973 "Ravensmoot" "JQ"
row 210 "Kell" "Marrowby" 15 7 1962 "Ostrevan" "FV"
row 211 "Rhett" "Yarrowby" 22 12 1973 "Brindlecross" "VX"
row 212 "Zane" "Jarrowby" 1 5 1962 "Harrowvane" "XT"
row 213 "Garrick" "Underhill" 8 10 1973 "Saltmarrow" "YD"
row 214 "Nesta" "Greythorn" 15 3 1962 "Caddleford" "ZN"
row 215 "Fenn" "Rookwell" 22 8 1973 "Tallowgate" "WQ"
row 216 "Mace" "Dunholt" 1 1 1962 "Coldwater Gap" "QR"
row 217 "Tait" "Oakhollow" 8 6 1973 "Drummerly" "JQ"
row 218 "Bexley" "Ashgrove" 15 11 1962 "Greyquill" "FV"
row 219 "Ines" "Larkspur" 22 4 1973 "Juniper Sluice" "VX"
row 220 "Arlo" "Yarrowby" 1 9 1962 "Veltmoor" "WQ"
row 221 "Hollis" "Jarrowby" 8 2 1973 "Winterlash" "QR"
row 222 "Orrin" "Underhill" 15 7 1962 "Marrowby" "JQ"
row 223 "Vance" "Greythorn" 22 12 1973 "Thistlebury" "FV"
row 224 "Dorian" "Rookwell" 1 5 1962 "Yarrowick" "VX"
row 225 "Kira" "Dunholt" 8 10 1973 "Oxtavia" "XT"
row 226 "Cade" "Oakhollow" 15 3 1962 "Pellcaster" "YD"
row 227 "Jory" "Ashgrove" 22 8 1973 "Quarrendale" "ZN"
row 228 "Quill" "Larkspur" 1 1 1962 "Sorrelmont" "WQ"
row 229 "Yates" "Whitlock" 8 6 1973 "Quillon Falls" "QR"
row 230 "Flint" "Ivesmoor" 15 11 1962 "Emberlow" "JQ"
row 231 "Maren" "Thistlewood" 22 4 1973 "Fenwhistle" "FV"
row 232 "Emrys" "Fallowby" 1 9 1962 "Vexham Bend" "VX"
row 233 "Lyle" "Quenby" 8 2 1973 "Ravensmoot" "XT"
row 234 "Soren" "Coldmere" 15 7 1962 "Ostrevan" "YD"
row 235 "Ansel" "Netherby" 22 12 1973 "Brindlecross" "ZN"
row 236 "Halden" "Zellwood" 1 5 1962 "Harrowvane" "WQ"
row 237 "Odette" "Kettleby" 8 10 1973 "Saltmarrow" "QR"
row 238 "Gage" "Vexley" 15 3 1962 "Caddleford" "JQ"
row 239 "Nils" "Hallowell" 22 8 1973 "Tallowgate" "FV"
row 240 "Ulric" "Saltmarsh" 1 1 1962 "Coldwater Gap" "VX"
row 241 "Corin" "Eskerby" 8 6 1973 "Drummerly" "XT"
row 242 "Juno" "Pellwright" 15 11 1962 "Greyquill" "YD"
row 243 "Bram" "Brackwater" 22 4 1973 "Juniper Sluice" "ZN"
row 244 "Ivo" "Marrowby" 1 9 1962 "Veltmoor" "FV"
row 245 "Pike" "Yarrowby" 8 2 1973 "Winterlash" "VX"
row 246 "Wren" "Jarrowby" 15 7 1962 "Marrowby" "XT"
row 247 "Ellis" "Underhill" 22 12 1973 "Thistlebury" "YD"
row 248 "Lorne" "Greythorn" 1 5 1962 "Yarrowick" "ZN"
row 249 "Dax" "Rookwell" 8 10 1973 "Oxtavia" "WQ"
row 250 "Kell" "Dunholt" 15 3 1962 "Pellcaster" "QR"
row 251 "Rhett" "Oakhollow" 22 8 1973 "Quarrendale" "JQ"
row 252 "Zane" "Ashgrove" 1 1 1962 "Sorrelmont" "FV"
row 253 "Garrick" "Larkspur" 8 6 1973 "Quillon Falls" "VX"
row 254 "Nesta" "Whitlock" 15 11 1962 "Emberlow" "XT"
row 255 "Fenn" "Ivesmoor" 22 4 1973 "Fenwhistle" "YD"
row 256 "Mace" "Thistlewood" 1 9 1962 "Vexham Bend" "ZN"
row 257 "Tait" "Fallowby" 8 2 1973 "Ravensmoot" "WQ"
row 258 "Bexley" "Quenby" 15 7 1962 "Ostrevan" "QR"
row 259 "Ines" "Coldmere" 22 12 1973 "Brindlecross" "JQ"
row 260 "Arlo" "Oakhollow" 1 5 1962 "Harrowvane" "FV"
row 261 "Hollis" "Ashgrove" 8 10 1973 "Saltmarrow" "VX"
row 262 "Orrin" "Larkspur" 15 3 1962 "Caddleford" "XT"
row 263 "Vance" "Whitlock" 22 8 1973 "Tallowgate" "YD"
row 264 "Dorian" "Ivesmoor" 1 1 1962 "Coldwater Gap" "ZN"
row 265 "Kira" "Thistlewood" 8 6 1973 "Drummerly" "WQ"
row 266 "Cade" "Fallowby" 15 11 1962 "Greyquill" "QR"
row 267 "Jory" "Quenby" 22 4 1973 "Juniper Sluice" "JQ"
row 268 "Quill" "Coldmere" 1 9 1962 "Veltmoor" "YD"
row 269 "Yates" "Netherby" 8 2 1973 "Winterlash" "ZN"
row 270 "Flint" "Zellwood" 15 7 1962 "Marrowby" "WQ"
row 271 "Maren" "Kettleby" 22 12 1973 "Thistlebury" "QR"
row 272 "Emrys" "Vexley" 1 5 1962 "Yarrowick" "JQ"
row 273 "Lyle" "Hallowell" 8 10 1973 "Oxtavia" "FV"
row 274 "Soren" "Saltmarsh" 15 3 1962 "Pellcaster" "VX"
row 275 "Ansel" "Eskerby" 22 8 1973 "Quarrendale" "XT"
row 280 "Tobin" "Ferrowcliff" 3 9 1975 "Pellcaster" "FV"
row 350 "Halden" "Pellwright" 15 11 1962 "Sorrelmont" "YD"
row 351 "Odette" "Brackwater" 22 4 1973 "Quillon Falls" "ZN"
row 352 "Gage" "Marrowby" 1 9 1962 "Emberlow" "WQ"
row 353 "Nils" "Yarrowby" 8 2 1973 "Fenwhistle" "QR"
row 354 "Ulric" "Jarrowby" 15 7 1962 "Vexham Bend" "JQ"
row 355 "Corin" "Underhill" 22 12 1973 "Ravensmoot" "FV"
index XDRV unique DIRD
table RACD 16             # cars that carry the same number (a legend shares one)
col DIRC uint 16
col DRCD uint 16
col CLES uint 8
row 36 8 0
row 37 9 0
row 38 10 0
row 39 11 0
table RDLU 192            # selectable cars, rebuilt by the unlock refresh: room for every one
col DIRC uint 16
table KSRC 600            # paint schemes: car, type (0 primary, 1 alternate), year, scheme, texture, number
col DIRC uint 16
col PTSC uint 8
col YKSC uint 16
col NXTC uint 8
col DITC uint 16
col DINC uint 16
col DISS int 16
col PMEU int 32
col MANC string 336
col DRPI uint 8
col NGPI uint 8
col LBPI uint 8
col DRSI uint 8
col NGSI uint 8
col LBSI uint 8
col DIPS int 32            # primary sponsor (created cars)
row 0 0 2004 0 0 1 0 0 "Corvane" 30 80 200 250 210 30 -1
row 0 0 2005 1 1 1 0 0 "Corvane" 30 80 200 250 210 30 -1
row 0 1 2005 2 2 1 0 0 "Corvane" 30 80 200 250 210 30 -1
row 1 0 2004 0 3 2 1 0 "Corvane" 200 40 40 240 240 240 -1
row 1 0 2005 1 4 2 1 0 "Corvane" 200 40 40 240 240 240 -1
row 1 1 2005 2 5 2 1 0 "Corvane" 200 40 40 240 240 240 -1
row 2 0 2004 0 6 3 2 0 "Corvane" 30 150 60 240 240 240 -1
row 2 0 2005 1 7 3 2 0 "Corvane" 30 150 60 240 240 240 -1
row 2 1 2005 2 8 3 2 0 "Corvane" 30 150 60 240 240 240 -1
row 3 0 2004 0 9 4 3 0 "Corvane" 250 140 20 20 20 30 -1
row 3 0 2005 1 10 4 3 0 "Corvane" 250 140 20 20 20 30 -1
row 3 1 2005 2 11 4 3 0 "Corvane" 250 140 20 20 20 30 -1
row 4 0 2004 0 12 5 4 0 "Corvane" 120 40 170 230 200 40 -1
row 4 0 2005 1 13 5 4 0 "Corvane" 120 40 170 230 200 40 -1
row 4 1 2005 2 14 5 4 0 "Corvane" 120 40 170 230 200 40 -1
row 5 0 2004 0 15 6 5 0 "Corvane" 240 220 30 30 30 120 -1
row 5 0 2005 1 16 6 5 0 "Corvane" 240 220 30 30 30 120 -1
row 5 1 2005 2 17 6 5 0 "Corvane" 240 220 30 30 30 120 -1
row 6 0 2004 0 18 7 6 0 "Corvane" 20 160 170 250 250 250 -1
row 6 0 2005 1 19 7 6 0 "Corvane" 20 160 170 250 250 250 -1
row 6 1 2005 2 20 7 6 0 "Corvane" 20 160 170 250 250 250 -1
row 7 0 2004 0 21 8 7 0 "Corvane" 230 90 160 40 40 40 -1
row 7 0 2005 1 22 8 7 0 "Corvane" 230 90 160 40 40 40 -1
row 7 1 2005 2 23 8 7 0 "Corvane" 230 90 160 40 40 40 -1
row 8 0 2004 0 24 9 8 0 "Corvane" 240 240 240 200 30 30 -1
row 8 0 2005 1 25 9 8 0 "Corvane" 240 240 240 200 30 30 -1
row 8 1 2005 2 26 9 8 0 "Corvane" 240 240 240 200 30 30 -1
row 9 0 2004 0 27 10 9 0 "Corvane" 40 40 45 240 120 20 -1
row 9 0 2005 1 28 10 9 0 "Corvane" 40 40 45 240 120 20 -1
row 9 1 2005 2 29 10 9 0 "Corvane" 40 40 45 240 120 20 -1
row 10 0 2004 0 30 11 10 0 "Corvane" 140 200 40 30 60 30 -1
row 10 0 2005 1 31 11 10 0 "Corvane" 140 200 40 30 60 30 -1
row 10 1 2005 2 32 11 10 0 "Corvane" 140 200 40 30 60 30 -1
row 11 0 2004 0 33 12 11 0 "Corvane" 110 60 30 230 200 120 -1
row 11 0 2005 1 34 12 11 0 "Corvane" 110 60 30 230 200 120 -1
row 11 1 2005 2 35 12 11 0 "Corvane" 110 60 30 230 200 120 -1
row 12 0 2004 0 36 13 12 0 "Corvane" 70 130 230 240 240 240 -1
row 12 0 2005 1 37 13 12 0 "Corvane" 70 130 230 240 240 240 -1
row 12 1 2005 2 38 13 12 0 "Corvane" 70 130 230 240 240 240 -1
row 13 0 2004 0 39 14 13 0 "Corvane" 180 20 70 240 200 60 -1
row 13 0 2005 1 40 14 13 0 "Corvane" 180 20 70 240 200 60 -1
row 13 1 2005 2 41 14 13 0 "Corvane" 180 20 70 240 200 60 -1
row 14 0 2004 0 42 15 14 0 "Corvane" 150 150 160 20 60 160 -1
row 14 0 2005 1 43 15 14 0 "Corvane" 150 150 160 20 60 160 -1
row 14 1 2005 2 44 15 14 0 "Corvane" 150 150 160 20 60 160 -1
row 15 0 2004 0 45 16 15 0 "Corvane" 250 210 30 30 80 200 -1
row 15 0 2005 1 46 16 15 0 "Corvane" 250 210 30 30 80 200 -1
row 15 1 2005 2 47 16 15 0 "Corvane" 250 210 30 30 80 200 -1
row 16 0 2004 0 48 17 16 0 "Corvane" 240 240 240 200 40 40 -1
row 16 0 2005 1 49 17 16 0 "Corvane" 240 240 240 200 40 40 -1
row 16 1 2005 2 50 17 16 0 "Corvane" 240 240 240 200 40 40 -1
row 17 0 2004 0 51 18 17 0 "Corvane" 240 240 240 30 150 60 -1
row 17 0 2005 1 52 18 17 0 "Corvane" 240 240 240 30 150 60 -1
row 17 1 2005 2 53 18 17 0 "Corvane" 240 240 240 30 150 60 -1
row 18 0 2004 0 54 19 18 0 "Corvane" 20 20 30 250 140 20 -1
row 18 0 2005 1 55 19 18 0 "Corvane" 20 20 30 250 140 20 -1
row 18 1 2005 2 56 19 18 0 "Corvane" 20 20 30 250 140 20 -1
row 19 0 2004 0 57 20 19 0 "Corvane" 230 200 40 120 40 170 -1
row 19 0 2005 1 58 20 19 0 "Corvane" 230 200 40 120 40 170 -1
row 19 1 2005 2 59 20 19 0 "Corvane" 230 200 40 120 40 170 -1
row 20 0 2004 0 60 21 20 0 "Corvane" 30 30 120 240 220 30 -1
row 20 0 2005 1 61 21 20 0 "Corvane" 30 30 120 240 220 30 -1
row 20 1 2005 2 62 21 20 0 "Corvane" 30 30 120 240 220 30 -1
row 21 0 2004 0 63 22 21 0 "Corvane" 250 250 250 20 160 170 -1
row 21 0 2005 1 64 22 21 0 "Corvane" 250 250 250 20 160 170 -1
row 21 1 2005 2 65 22 21 0 "Corvane" 250 250 250 20 160 170 -1
row 22 0 2004 0 66 23 22 0 "Corvane" 40 40 40 230 90 160 -1
row 22 0 2005 1 67 23 22 0 "Corvane" 40 40 40 230 90 160 -1
row 22 1 2005 2 68 23 22 0 "Corvane" 40 40 40 230 90 160 -1
row 23 0 2004 0 69 24 23 0 "Corvane" 200 30 30 240 240 240 -1
row 23 0 2005 1 70 24 23 0 "Corvane" 200 30 30 240 240 240 -1
row 23 1 2005 2 71 24 23 0 "Corvane" 200 30 30 240 240 240 -1
row 24 0 2004 0 72 25 0 0 "Corvane" 240 120 20 40 40 45 -1
row 24 0 2005 1 73 25 0 0 "Corvane" 240 120 20 40 40 45 -1
row 24 1 2005 2 74 25 0 0 "Corvane" 240 120 20 40 40 45 -1
row 25 0 2004 0 75 26 1 0 "Corvane" 30 60 30 140 200 40 -1
row 25 0 2005 1 76 26 1 0 "Corvane" 30 60 30 140 200 40 -1
row 25 1 2005 2 77 26 1 0 "Corvane" 30 60 30 140 200 40 -1
row 26 0 2004 0 78 27 2 0 "Corvane" 230 200 120 110 60 30 -1
row 26 0 2005 1 79 27 2 0 "Corvane" 230 200 120 110 60 30 -1
row 26 1 2005 2 80 27 2 0 "Corvane" 230 200 120 110 60 30 -1
row 27 0 2004 0 81 28 3 0 "Corvane" 240 240 240 70 130 230 -1
row 27 0 2005 1 82 28 3 0 "Corvane" 240 240 240 70 130 230 -1
row 27 1 2005 2 83 28 3 0 "Corvane" 240 240 240 70 130 230 -1
row 28 0 2004 0 84 29 4 0 "Corvane" 240 200 60 180 20 70 -1
row 28 0 2005 1 85 29 4 0 "Corvane" 240 200 60 180 20 70 -1
row 28 1 2005 2 86 29 4 0 "Corvane" 240 200 60 180 20 70 -1
row 29 0 2004 0 87 30 5 0 "Corvane" 20 60 160 150 150 160 -1
row 29 0 2005 1 88 30 5 0 "Corvane" 20 60 160 150 150 160 -1
row 29 1 2005 2 89 30 5 0 "Corvane" 20 60 160 150 150 160 -1
row 30 0 2004 0 90 31 6 0 "Corvane" 30 80 200 250 210 30 -1
row 30 0 2005 1 91 31 6 0 "Corvane" 30 80 200 250 210 30 -1
row 30 1 2005 2 92 31 6 0 "Corvane" 30 80 200 250 210 30 -1
row 31 0 2004 0 93 32 7 0 "Corvane" 200 40 40 240 240 240 -1
row 31 0 2005 1 94 32 7 0 "Corvane" 200 40 40 240 240 240 -1
row 31 1 2005 2 95 32 7 0 "Corvane" 200 40 40 240 240 240 -1
row 32 0 2004 0 96 33 8 0 "Corvane" 30 150 60 240 240 240 -1
row 32 0 2005 1 97 33 8 0 "Corvane" 30 150 60 240 240 240 -1
row 32 1 2005 2 98 33 8 0 "Corvane" 30 150 60 240 240 240 -1
row 33 0 2004 0 99 34 9 0 "Corvane" 250 140 20 20 20 30 -1
row 33 0 2005 1 100 34 9 0 "Corvane" 250 140 20 20 20 30 -1
row 33 1 2005 2 101 34 9 0 "Corvane" 250 140 20 20 20 30 -1
row 34 0 2004 0 102 35 10 0 "Corvane" 120 40 170 230 200 40 -1
row 34 0 2005 1 103 35 10 0 "Corvane" 120 40 170 230 200 40 -1
row 34 1 2005 2 104 35 10 0 "Corvane" 120 40 170 230 200 40 -1
row 35 0 2004 0 105 36 11 0 "Corvane" 240 220 30 30 30 120 -1
row 35 0 2005 1 106 36 11 0 "Corvane" 240 220 30 30 30 120 -1
row 35 1 2005 2 107 36 11 0 "Corvane" 240 220 30 30 30 120 -1
row 36 0 2004 0 108 37 12 0 "Corvane" 20 160 170 250 250 250 -1
row 36 0 2005 1 109 37 12 0 "Corvane" 20 160 170 250 250 250 -1
row 36 1 2005 2 110 37 12 0 "Corvane" 20 160 170 250 250 250 -1
row 37 0 2004 0 111 38 13 0 "Corvane" 230 90 160 40 40 40 -1
row 37 0 2005 1 112 38 13 0 "Corvane" 230 90 160 40 40 40 -1
row 37 1 2005 2 113 38 13 0 "Corvane" 230 90 160 40 40 40 -1
row 38 0 2004 0 114 39 14 0 "Corvane" 240 240 240 200 30 30 -1
row 38 0 2005 1 115 39 14 0 "Corvane" 240 240 240 200 30 30 -1
row 38 1 2005 2 116 39 14 0 "Corvane" 240 240 240 200 30 30 -1
row 39 0 2004 0 117 40 15 0 "Corvane" 40 40 45 240 120 20 -1
row 39 0 2005 1 118 40 15 0 "Corvane" 40 40 45 240 120 20 -1
row 39 1 2005 2 119 40 15 0 "Corvane" 40 40 45 240 120 20 -1
row 40 0 2004 0 120 41 16 0 "Corvane" 140 200 40 30 60 30 -1
row 40 0 2005 1 121 41 16 0 "Corvane" 140 200 40 30 60 30 -1
row 40 1 2005 2 122 41 16 0 "Corvane" 140 200 40 30 60 30 -1
row 41 0 2004 0 123 42 17 0 "Corvane" 110 60 30 230 200 120 -1
row 41 0 2005 1 124 42 17 0 "Corvane" 110 60 30 230 200 120 -1
row 41 1 2005 2 125 42 17 0 "Corvane" 110 60 30 230 200 120 -1
row 42 0 2004 0 126 43 18 0 "Corvane" 70 130 230 240 240 240 -1
row 42 0 2005 1 127 43 18 0 "Corvane" 70 130 230 240 240 240 -1
row 42 1 2005 2 128 43 18 0 "Corvane" 70 130 230 240 240 240 -1
row 43 0 2004 0 129 44 19 0 "Corvane" 180 20 70 240 200 60 -1
row 43 0 2005 1 130 44 19 0 "Corvane" 180 20 70 240 200 60 -1
row 43 1 2005 2 131 44 19 0 "Corvane" 180 20 70 240 200 60 -1
row 44 0 2004 0 132 45 20 0 "Corvane" 150 150 160 20 60 160 -1
row 44 0 2005 1 133 45 20 0 "Corvane" 150 150 160 20 60 160 -1
row 44 1 2005 2 134 45 20 0 "Corvane" 150 150 160 20 60 160 -1
row 45 0 2004 0 135 46 21 0 "Corvane" 250 210 30 30 80 200 -1
row 45 0 2005 1 136 46 21 0 "Corvane" 250 210 30 30 80 200 -1
row 45 1 2005 2 137 46 21 0 "Corvane" 250 210 30 30 80 200 -1
row 46 0 2004 0 138 47 22 0 "Corvane" 240 240 240 200 40 40 -1
row 46 0 2005 1 139 47 22 0 "Corvane" 240 240 240 200 40 40 -1
row 46 1 2005 2 140 47 22 0 "Corvane" 240 240 240 200 40 40 -1
row 47 0 2004 0 141 48 23 0 "Corvane" 240 240 240 30 150 60 -1
row 47 0 2005 1 142 48 23 0 "Corvane" 240 240 240 30 150 60 -1
row 47 1 2005 2 143 48 23 0 "Corvane" 240 240 240 30 150 60 -1
row 48 0 2004 0 144 49 0 0 "Corvane" 20 20 30 250 140 20 -1
row 48 0 2005 1 145 49 0 0 "Corvane" 20 20 30 250 140 20 -1
row 48 1 2005 2 146 49 0 0 "Corvane" 20 20 30 250 140 20 -1
row 49 0 2004 0 147 50 1 0 "Corvane" 230 200 40 120 40 170 -1
row 49 0 2005 1 148 50 1 0 "Corvane" 230 200 40 120 40 170 -1
row 49 1 2005 2 149 50 1 0 "Corvane" 230 200 40 120 40 170 -1
row 50 0 2004 0 150 51 2 0 "Corvane" 30 30 120 240 220 30 -1
row 50 0 2005 1 151 51 2 0 "Corvane" 30 30 120 240 220 30 -1
row 50 1 2005 2 152 51 2 0 "Corvane" 30 30 120 240 220 30 -1
row 51 0 2004 0 153 52 3 0 "Corvane" 250 250 250 20 160 170 -1
row 51 0 2005 1 154 52 3 0 "Corvane" 250 250 250 20 160 170 -1
row 51 1 2005 2 155 52 3 0 "Corvane" 250 250 250 20 160 170 -1
row 52 0 2004 0 156 53 4 0 "Corvane" 40 40 40 230 90 160 -1
row 52 0 2005 1 157 53 4 0 "Corvane" 40 40 40 230 90 160 -1
row 52 1 2005 2 158 53 4 0 "Corvane" 40 40 40 230 90 160 -1
row 53 0 2004 0 159 54 5 0 "Corvane" 200 30 30 240 240 240 -1
row 53 0 2005 1 160 54 5 0 "Corvane" 200 30 30 240 240 240 -1
row 53 1 2005 2 161 54 5 0 "Corvane" 200 30 30 240 240 240 -1
row 54 0 2004 0 162 55 6 0 "Corvane" 240 120 20 40 40 45 -1
row 54 0 2005 1 163 55 6 0 "Corvane" 240 120 20 40 40 45 -1
row 54 1 2005 2 164 55 6 0 "Corvane" 240 120 20 40 40 45 -1
row 55 0 2004 0 165 56 7 0 "Corvane" 30 60 30 140 200 40 -1
row 55 0 2005 1 166 56 7 0 "Corvane" 30 60 30 140 200 40 -1
row 55 1 2005 2 167 56 7 0 "Corvane" 30 60 30 140 200 40 -1
row 56 0 2004 0 168 57 8 0 "Corvane" 230 200 120 110 60 30 -1
row 56 0 2005 1 169 57 8 0 "Corvane" 230 200 120 110 60 30 -1
row 56 1 2005 2 170 57 8 0 "Corvane" 230 200 120 110 60 30 -1
row 57 0 2004 0 171 58 9 0 "Corvane" 240 240 240 70 130 230 -1
row 57 0 2005 1 172 58 9 0 "Corvane" 240 240 240 70 130 230 -1
row 57 1 2005 2 173 58 9 0 "Corvane" 240 240 240 70 130 230 -1
row 58 0 2004 0 174 59 10 0 "Corvane" 240 200 60 180 20 70 -1
row 58 0 2005 1 175 59 10 0 "Corvane" 240 200 60 180 20 70 -1
row 58 1 2005 2 176 59 10 0 "Corvane" 240 200 60 180 20 70 -1
row 59 0 2004 0 177 60 11 0 "Corvane" 20 60 160 150 150 160 -1
row 59 0 2005 1 178 60 11 0 "Corvane" 20 60 160 150 150 160 -1
row 59 1 2005 2 179 60 11 0 "Corvane" 20 60 160 150 150 160 -1
row 60 0 2004 0 180 61 12 0 "Corvane" 30 80 200 250 210 30 -1
row 60 0 2005 1 181 61 12 0 "Corvane" 30 80 200 250 210 30 -1
row 60 1 2005 2 182 61 12 0 "Corvane" 30 80 200 250 210 30 -1
row 61 0 2004 0 183 62 13 0 "Corvane" 200 40 40 240 240 240 -1
row 61 0 2005 1 184 62 13 0 "Corvane" 200 40 40 240 240 240 -1
row 61 1 2005 2 185 62 13 0 "Corvane" 200 40 40 240 240 240 -1
row 62 0 2004 0 186 63 14 0 "Corvane" 30 150 60 240 240 240 -1
row 62 0 2005 1 187 63 14 0 "Corvane" 30 150 60 240 240 240 -1
row 62 1 2005 2 188 63 14 0 "Corvane" 30 150 60 240 240 240 -1
row 63 0 2004 0 189 64 15 0 "Corvane" 250 140 20 20 20 30 -1
row 63 0 2005 1 190 64 15 0 "Corvane" 250 140 20 20 20 30 -1
row 63 1 2005 2 191 64 15 0 "Corvane" 250 140 20 20 20 30 -1
row 64 0 2004 0 192 65 16 0 "Corvane" 120 40 170 230 200 40 -1
row 64 0 2005 1 193 65 16 0 "Corvane" 120 40 170 230 200 40 -1
row 64 1 2005 2 194 65 16 0 "Corvane" 120 40 170 230 200 40 -1
row 65 0 2004 0 195 66 17 0 "Corvane" 240 220 30 30 30 120 -1
row 65 0 2005 1 196 66 17 0 "Corvane" 240 220 30 30 30 120 -1
row 65 1 2005 2 197 66 17 0 "Corvane" 240 220 30 30 30 120 -1
row 66 0 2004 0 198 67 18 0 "Corvane" 20 160 170 250 250 250 -1
row 66 0 2005 1 199 67 18 0 "Corvane" 20 160 170 250 250 250 -1
row 66 1 2005 2 200 67 18 0 "Corvane" 20 160 170 250 250 250 -1
row 67 0 2004 0 201 68 19 0 "Corvane" 230 90 160 40 40 40 -1
row 67 0 2005 1 202 68 19 0 "Corvane" 230 90 160 40 40 40 -1
row 67 1 2005 2 203 68 19 0 "Corvane" 230 90 160 40 40 40 -1
row 68 0 2004 0 204 69 20 0 "Corvane" 240 240 240 200 30 30 -1
row 68 0 2005 1 205 69 20 0 "Corvane" 240 240 240 200 30 30 -1
row 68 1 2005 2 206 69 20 0 "Corvane" 240 240 240 200 30 30 -1
row 69 0 2004 0 207 70 21 0 "Corvane" 40 40 45 240 120 20 -1
row 69 0 2005 1 208 70 21 0 "Corvane" 40 40 45 240 120 20 -1
row 69 1 2005 2 209 70 21 0 "Corvane" 40 40 45 240 120 20 -1
row 70 0 2004 0 210 71 22 0 "Corvane" 140 200 40 30 60 30 -1
row 70 0 2005 1 211 71 22 0 "Corvane" 140 200 40 30 60 30 -1
row 70 1 2005 2 212 71 22 0 "Corvane" 140 200 40 30 60 30 -1
row 71 0 2004 0 213 72 23 0 "Corvane" 110 60 30 230 200 120 -1
row 71 0 2005 1 214 72 23 0 "Corvane" 110 60 30 230 200 120 -1
row 71 1 2005 2 215 72 23 0 "Corvane" 110 60 30 230 200 120 -1
row 72 0 2004 0 216 73 0 0 "Corvane" 70 130 230 240 240 240 -1
row 72 0 2005 1 217 73 0 0 "Corvane" 70 130 230 240 240 240 -1
row 72 1 2005 2 218 73 0 0 "Corvane" 70 130 230 240 240 240 -1
row 73 0 2004 0 219 74 1 0 "Corvane" 180 20 70 240 200 60 -1
row 73 0 2005 1 220 74 1 0 "Corvane" 180 20 70 240 200 60 -1
row 73 1 2005 2 221 74 1 0 "Corvane" 180 20 70 240 200 60 -1
row 74 0 2004 0 222 75 2 0 "Corvane" 150 150 160 20 60 160 -1
row 74 0 2005 1 223 75 2 0 "Corvane" 150 150 160 20 60 160 -1
row 74 1 2005 2 224 75 2 0 "Corvane" 150 150 160 20 60 160 -1
row 75 0 2004 0 225 76 3 0 "Corvane" 250 210 30 30 80 200 -1
row 75 0 2005 1 226 76 3 0 "Corvane" 250 210 30 30 80 200 -1
row 75 1 2005 2 227 76 3 0 "Corvane" 250 210 30 30 80 200 -1
row 76 0 2004 0 228 77 4 0 "Corvane" 240 240 240 200 40 40 -1
row 76 0 2005 1 229 77 4 0 "Corvane" 240 240 240 200 40 40 -1
row 76 1 2005 2 230 77 4 0 "Corvane" 240 240 240 200 40 40 -1
row 77 0 2004 0 231 78 5 0 "Corvane" 240 240 240 30 150 60 -1
row 77 0 2005 1 232 78 5 0 "Corvane" 240 240 240 30 150 60 -1
row 77 1 2005 2 233 78 5 0 "Corvane" 240 240 240 30 150 60 -1
row 78 0 2004 0 234 79 6 0 "Corvane" 20 20 30 250 140 20 -1
row 78 0 2005 1 235 79 6 0 "Corvane" 20 20 30 250 140 20 -1
row 78 1 2005 2 236 79 6 0 "Corvane" 20 20 30 250 140 20 -1
row 79 0 2004 0 237 80 7 0 "Corvane" 230 200 40 120 40 170 -1
row 79 0 2005 1 238 80 7 0 "Corvane" 230 200 40 120 40 170 -1
row 79 1 2005 2 239 80 7 0 "Corvane" 230 200 40 120 40 170 -1
row 80 0 2004 0 240 81 8 0 "Corvane" 30 30 120 240 220 30 -1
row 80 0 2005 1 241 81 8 0 "Corvane" 30 30 120 240 220 30 -1
row 80 1 2005 2 242 81 8 0 "Corvane" 30 30 120 240 220 30 -1
row 81 0 2004 0 243 82 9 0 "Corvane" 250 250 250 20 160 170 -1
row 81 0 2005 1 244 82 9 0 "Corvane" 250 250 250 20 160 170 -1
row 81 1 2005 2 245 82 9 0 "Corvane" 250 250 250 20 160 170 -1
row 82 0 2004 0 246 83 10 0 "Corvane" 40 40 40 230 90 160 -1
row 82 0 2005 1 247 83 10 0 "Corvane" 40 40 40 230 90 160 -1
row 82 1 2005 2 248 83 10 0 "Corvane" 40 40 40 230 90 160 -1
row 83 0 2004 0 249 84 11 0 "Corvane" 200 30 30 240 240 240 -1
row 83 0 2005 1 250 84 11 0 "Corvane" 200 30 30 240 240 240 -1
row 83 1 2005 2 251 84 11 0 "Corvane" 200 30 30 240 240 240 -1
row 84 0 2004 0 252 85 12 0 "Corvane" 240 120 20 40 40 45 -1
row 84 0 2005 1 253 85 12 0 "Corvane" 240 120 20 40 40 45 -1
row 84 1 2005 2 254 85 12 0 "Corvane" 240 120 20 40 40 45 -1
row 85 0 2004 0 255 86 13 0 "Corvane" 30 60 30 140 200 40 -1
row 85 0 2005 1 256 86 13 0 "Corvane" 30 60 30 140 200 40 -1
row 85 1 2005 2 257 86 13 0 "Corvane" 30 60 30 140 200 40 -1
row 86 0 2004 0 258 87 14 0 "Corvane" 230 200 120 110 60 30 -1
row 86 0 2005 1 259 87 14 0 "Corvane" 230 200 120 110 60 30 -1
row 86 1 2005 2 260 87 14 0 "Corvane" 230 200 120 110 60 30 -1
row 87 0 2004 0 261 88 15 0 "Corvane" 240 240 240 70 130 230 -1
row 87 0 2005 1 262 88 15 0 "Corvane" 240 240 240 70 130 230 -1
row 87 1 2005 2 263 88 15 0 "Corvane" 240 240 240 70 130 230 -1
row 88 0 2004 0 264 89 16 0 "Corvane" 240 200 60 180 20 70 -1
row 88 0 2005 1 265 89 16 0 "Corvane" 240 200 60 180 20 70 -1
row 88 1 2005 2 266 89 16 0 "Corvane" 240 200 60 180 20 70 -1
row 89 0 2004 0 267 90 17 0 "Corvane" 20 60 160 150 150 160 -1
row 89 0 2005 1 268 90 17 0 "Corvane" 20 60 160 150 150 160 -1
row 89 1 2005 2 269 90 17 0 "Corvane" 20 60 160 150 150 160 -1
row 90 0 2004 0 270 91 18 0 "Corvane" 30 80 200 250 210 30 -1
row 90 0 2005 1 271 91 18 0 "Corvane" 30 80 200 250 210 30 -1
row 90 1 2005 2 272 91 18 0 "Corvane" 30 80 200 250 210 30 -1
row 91 0 2004 0 273 92 19 0 "Corvane" 200 40 40 240 240 240 -1
row 91 0 2005 1 274 92 19 0 "Corvane" 200 40 40 240 240 240 -1
row 91 1 2005 2 275 92 19 0 "Corvane" 200 40 40 240 240 240 -1
row 92 0 2004 0 276 93 20 0 "Corvane" 30 150 60 240 240 240 -1
row 92 0 2005 1 277 93 20 0 "Corvane" 30 150 60 240 240 240 -1
row 92 1 2005 2 278 93 20 0 "Corvane" 30 150 60 240 240 240 -1
row 93 0 2004 0 279 94 21 0 "Corvane" 250 140 20 20 20 30 -1
row 93 0 2005 1 280 94 21 0 "Corvane" 250 140 20 20 20 30 -1
row 93 1 2005 2 281 94 21 0 "Corvane" 250 140 20 20 20 30 -1
row 94 0 2004 0 282 95 22 0 "Corvane" 120 40 170 230 200 40 -1
row 94 0 2005 1 283 95 22 0 "Corvane" 120 40 170 230 200 40 -1
row 94 1 2005 2 284 95 22 0 "Corvane" 120 40 170 230 200 40 -1
row 95 0 2004 0 285 96 23 0 "Corvane" 240 220 30 30 30 120 -1
row 95 0 2005 1 286 96 23 0 "Corvane" 240 220 30 30 30 120 -1
row 95 1 2005 2 287 96 23 0 "Corvane" 240 220 30 30 30 120 -1
row 96 0 2004 0 288 97 0 0 "Corvane" 20 160 170 250 250 250 -1
row 96 0 2005 1 289 97 0 0 "Corvane" 20 160 170 250 250 250 -1
row 96 1 2005 2 290 97 0 0 "Corvane" 20 160 170 250 250 250 -1
row 97 0 2004 0 291 98 1 0 "Corvane" 230 90 160 40 40 40 -1
row 97 0 2005 1 292 98 1 0 "Corvane" 230 90 160 40 40 40 -1
row 97 1 2005 2 293 98 1 0 "Corvane" 230 90 160 40 40 40 -1
row 98 0 2004 0 294 99 2 0 "Corvane" 240 240 240 200 30 30 -1
row 98 0 2005 1 295 99 2 0 "Corvane" 240 240 240 200 30 30 -1
row 98 1 2005 2 296 99 2 0 "Corvane" 240 240 240 200 30 30 -1
row 99 0 2004 0 297 100 3 0 "Corvane" 40 40 45 240 120 20 -1
row 99 0 2005 1 298 100 3 0 "Corvane" 40 40 45 240 120 20 -1
row 99 1 2005 2 299 100 3 0 "Corvane" 40 40 45 240 120 20 -1
row 100 0 2004 0 300 101 4 0 "Corvane" 140 200 40 30 60 30 -1
row 100 0 2005 1 301 101 4 0 "Corvane" 140 200 40 30 60 30 -1
row 100 1 2005 2 302 101 4 0 "Corvane" 140 200 40 30 60 30 -1
row 101 0 2004 0 303 102 5 0 "Corvane" 110 60 30 230 200 120 -1
row 101 0 2005 1 304 102 5 0 "Corvane" 110 60 30 230 200 120 -1
row 101 1 2005 2 305 102 5 0 "Corvane" 110 60 30 230 200 120 -1
row 102 0 2004 0 306 103 6 0 "Corvane" 70 130 230 240 240 240 -1
row 102 0 2005 1 307 103 6 0 "Corvane" 70 130 230 240 240 240 -1
row 102 1 2005 2 308 103 6 0 "Corvane" 70 130 230 240 240 240 -1
row 103 0 2004 0 309 104 7 0 "Corvane" 180 20 70 240 200 60 -1
row 103 0 2005 1 310 104 7 0 "Corvane" 180 20 70 240 200 60 -1
row 103 1 2005 2 311 104 7 0 "Corvane" 180 20 70 240 200 60 -1
row 104 0 2004 0 312 105 8 0 "Corvane" 150 150 160 20 60 160 -1
row 104 0 2005 1 313 105 8 0 "Corvane" 150 150 160 20 60 160 -1
row 104 1 2005 2 314 105 8 0 "Corvane" 150 150 160 20 60 160 -1
row 105 0 2004 0 315 106 9 0 "Corvane" 250 210 30 30 80 200 -1
row 105 0 2005 1 316 106 9 0 "Corvane" 250 210 30 30 80 200 -1
row 105 1 2005 2 317 106 9 0 "Corvane" 250 210 30 30 80 200 -1
row 106 0 2004 0 318 107 10 0 "Corvane" 240 240 240 200 40 40 -1
row 106 0 2005 1 319 107 10 0 "Corvane" 240 240 240 200 40 40 -1
row 106 1 2005 2 320 107 10 0 "Corvane" 240 240 240 200 40 40 -1
row 107 0 2004 0 321 108 11 0 "Corvane" 240 240 240 30 150 60 -1
row 107 0 2005 1 322 108 11 0 "Corvane" 240 240 240 30 150 60 -1
row 107 1 2005 2 323 108 11 0 "Corvane" 240 240 240 30 150 60 -1
row 108 0 2004 0 324 109 12 0 "Corvane" 20 20 30 250 140 20 -1
row 108 0 2005 1 325 109 12 0 "Corvane" 20 20 30 250 140 20 -1
row 108 1 2005 2 326 109 12 0 "Corvane" 20 20 30 250 140 20 -1
row 109 0 2004 0 327 110 13 0 "Corvane" 230 200 40 120 40 170 -1
row 109 0 2005 1 328 110 13 0 "Corvane" 230 200 40 120 40 170 -1
row 109 1 2005 2 329 110 13 0 "Corvane" 230 200 40 120 40 170 -1
row 110 0 2004 0 330 111 14 0 "Corvane" 30 30 120 240 220 30 -1
row 110 0 2005 1 331 111 14 0 "Corvane" 30 30 120 240 220 30 -1
row 110 1 2005 2 332 111 14 0 "Corvane" 30 30 120 240 220 30 -1
row 111 0 2004 0 333 112 15 0 "Corvane" 250 250 250 20 160 170 -1
row 111 0 2005 1 334 112 15 0 "Corvane" 250 250 250 20 160 170 -1
row 111 1 2005 2 335 112 15 0 "Corvane" 250 250 250 20 160 170 -1
row 112 0 2004 0 336 113 16 0 "Corvane" 40 40 40 230 90 160 -1
row 112 0 2005 1 337 113 16 0 "Corvane" 40 40 40 230 90 160 -1
row 112 1 2005 2 338 113 16 0 "Corvane" 40 40 40 230 90 160 -1
row 113 0 2004 0 339 114 17 0 "Corvane" 200 30 30 240 240 240 -1
row 113 0 2005 1 340 114 17 0 "Corvane" 200 30 30 240 240 240 -1
row 113 1 2005 2 341 114 17 0 "Corvane" 200 30 30 240 240 240 -1
row 114 0 2004 0 342 115 18 0 "Corvane" 240 120 20 40 40 45 -1
row 114 0 2005 1 343 115 18 0 "Corvane" 240 120 20 40 40 45 -1
row 114 1 2005 2 344 115 18 0 "Corvane" 240 120 20 40 40 45 -1
row 115 0 2004 0 345 116 19 0 "Corvane" 30 60 30 140 200 40 -1
row 115 0 2005 1 346 116 19 0 "Corvane" 30 60 30 140 200 40 -1
row 115 1 2005 2 347 116 19 0 "Corvane" 30 60 30 140 200 40 -1
row 116 0 2004 0 348 117 20 0 "Corvane" 230 200 120 110 60 30 -1
row 116 0 2005 1 349 117 20 0 "Corvane" 230 200 120 110 60 30 -1
row 116 1 2005 2 350 117 20 0 "Corvane" 230 200 120 110 60 30 -1
row 117 0 2004 0 351 118 21 0 "Corvane" 240 240 240 70 130 230 -1
row 117 0 2005 1 352 118 21 0 "Corvane" 240 240 240 70 130 230 -1
row 117 1 2005 2 353 118 21 0 "Corvane" 240 240 240 70 130 230 -1
row 118 0 2004 0 354 119 22 0 "Corvane" 240 200 60 180 20 70 -1
row 118 0 2005 1 355 119 22 0 "Corvane" 240 200 60 180 20 70 -1
row 118 1 2005 2 356 119 22 0 "Corvane" 240 200 60 180 20 70 -1
row 119 0 2004 0 357 120 23 0 "Corvane" 20 60 160 150 150 160 -1
row 119 0 2005 1 358 120 23 0 "Corvane" 20 60 160 150 150 160 -1
row 119 1 2005 2 359 120 23 0 "Corvane" 20 60 160 150 150 160 -1
row 120 0 2004 0 360 121 0 0 "Corvane" 30 80 200 250 210 30 -1
row 120 0 2005 1 361 121 0 0 "Corvane" 30 80 200 250 210 30 -1
row 120 1 2005 2 362 121 0 0 "Corvane" 30 80 200 250 210 30 -1
row 121 0 2004 0 363 122 1 0 "Corvane" 200 40 40 240 240 240 -1
row 121 0 2005 1 364 122 1 0 "Corvane" 200 40 40 240 240 240 -1
row 121 1 2005 2 365 122 1 0 "Corvane" 200 40 40 240 240 240 -1
row 122 0 2004 0 366 123 2 0 "Corvane" 30 150 60 240 240 240 -1
row 122 0 2005 1 367 123 2 0 "Corvane" 30 150 60 240 240 240 -1
row 122 1 2005 2 368 123 2 0 "Corvane" 30 150 60 240 240 240 -1
row 123 0 2004 0 369 124 3 0 "Corvane" 250 140 20 20 20 30 -1
row 123 0 2005 1 370 124 3 0 "Corvane" 250 140 20 20 20 30 -1
row 123 1 2005 2 371 124 3 0 "Corvane" 250 140 20 20 20 30 -1
row 124 0 2004 0 372 125 4 0 "Corvane" 120 40 170 230 200 40 -1
row 124 0 2005 1 373 125 4 0 "Corvane" 120 40 170 230 200 40 -1
row 124 1 2005 2 374 125 4 0 "Corvane" 120 40 170 230 200 40 -1
row 125 0 2004 0 375 126 5 0 "Corvane" 240 220 30 30 30 120 -1
row 125 0 2005 1 376 126 5 0 "Corvane" 240 220 30 30 30 120 -1
row 125 1 2005 2 377 126 5 0 "Corvane" 240 220 30 30 30 120 -1
row 126 0 2004 0 378 127 6 0 "Corvane" 20 160 170 250 250 250 -1
row 126 0 2005 1 379 127 6 0 "Corvane" 20 160 170 250 250 250 -1
row 126 1 2005 2 380 127 6 0 "Corvane" 20 160 170 250 250 250 -1
row 127 0 2004 0 381 128 7 0 "Corvane" 230 90 160 40 40 40 -1
row 127 0 2005 1 546 128 7 0 "Corvane" 230 90 160 40 40 40 -1
row 127 1 2005 2 547 128 7 0 "Corvane" 230 90 160 40 40 40 -1
row 128 0 2004 0 548 129 8 0 "Corvane" 240 240 240 200 30 30 -1
row 128 0 2005 1 549 129 8 0 "Corvane" 240 240 240 200 30 30 -1
row 128 1 2005 2 550 129 8 0 "Corvane" 240 240 240 200 30 30 -1
row 129 0 2004 0 551 130 9 0 "Corvane" 40 40 45 240 120 20 -1
row 129 0 2005 1 552 130 9 0 "Corvane" 40 40 45 240 120 20 -1
row 129 1 2005 2 553 130 9 0 "Corvane" 40 40 45 240 120 20 -1
row 130 0 2004 0 554 131 10 0 "Corvane" 140 200 40 30 60 30 -1
row 130 0 2005 1 555 131 10 0 "Corvane" 140 200 40 30 60 30 -1
row 130 1 2005 2 556 131 10 0 "Corvane" 140 200 40 30 60 30 -1
row 131 0 2004 0 557 132 11 0 "Corvane" 110 60 30 230 200 120 -1
row 131 0 2005 1 558 132 11 0 "Corvane" 110 60 30 230 200 120 -1
row 131 1 2005 2 559 132 11 0 "Corvane" 110 60 30 230 200 120 -1
row 132 0 2004 0 560 133 12 0 "Corvane" 70 130 230 240 240 240 -1
row 132 0 2005 1 561 133 12 0 "Corvane" 70 130 230 240 240 240 -1
row 132 1 2005 2 562 133 12 0 "Corvane" 70 130 230 240 240 240 -1
row 133 0 2004 0 563 134 13 0 "Corvane" 180 20 70 240 200 60 -1
row 133 0 2005 1 564 134 13 0 "Corvane" 180 20 70 240 200 60 -1
row 133 1 2005 2 565 134 13 0 "Corvane" 180 20 70 240 200 60 -1
row 134 0 2004 0 566 135 14 0 "Corvane" 150 150 160 20 60 160 -1
row 134 0 2005 1 567 135 14 0 "Corvane" 150 150 160 20 60 160 -1
row 134 1 2005 2 568 135 14 0 "Corvane" 150 150 160 20 60 160 -1
row 135 0 2004 0 569 136 15 0 "Corvane" 250 210 30 30 80 200 -1
row 135 0 2005 1 570 136 15 0 "Corvane" 250 210 30 30 80 200 -1
row 135 1 2005 2 571 136 15 0 "Corvane" 250 210 30 30 80 200 -1
row 136 0 2004 0 572 137 16 0 "Corvane" 240 240 240 200 40 40 -1
row 136 0 2005 1 573 137 16 0 "Corvane" 240 240 240 200 40 40 -1
row 136 1 2005 2 574 137 16 0 "Corvane" 240 240 240 200 40 40 -1
row 137 0 2004 0 575 138 17 0 "Corvane" 240 240 240 30 150 60 -1
row 137 0 2005 1 576 138 17 0 "Corvane" 240 240 240 30 150 60 -1
row 137 1 2005 2 577 138 17 0 "Corvane" 240 240 240 30 150 60 -1
row 138 0 2004 0 578 139 18 0 "Corvane" 20 20 30 250 140 20 -1
row 138 0 2005 1 579 139 18 0 "Corvane" 20 20 30 250 140 20 -1
row 138 1 2005 2 580 139 18 0 "Corvane" 20 20 30 250 140 20 -1
row 139 0 2004 0 581 140 19 0 "Corvane" 230 200 40 120 40 170 -1
row 139 0 2005 1 582 140 19 0 "Corvane" 230 200 40 120 40 170 -1
row 139 1 2005 2 583 140 19 0 "Corvane" 230 200 40 120 40 170 -1
row 140 0 2004 0 584 141 20 0 "Corvane" 30 30 120 240 220 30 -1
row 140 0 2005 1 585 141 20 0 "Corvane" 30 30 120 240 220 30 -1
row 140 1 2005 2 586 141 20 0 "Corvane" 30 30 120 240 220 30 -1
row 141 0 2004 0 587 142 21 0 "Corvane" 250 250 250 20 160 170 -1
row 141 0 2005 1 588 142 21 0 "Corvane" 250 250 250 20 160 170 -1
row 141 1 2005 2 589 142 21 0 "Corvane" 250 250 250 20 160 170 -1
row 142 0 2004 0 590 143 22 0 "Corvane" 40 40 40 230 90 160 -1
row 142 0 2005 1 591 143 22 0 "Corvane" 40 40 40 230 90 160 -1
row 142 1 2005 2 592 143 22 0 "Corvane" 40 40 40 230 90 160 -1
row 143 0 2004 0 593 144 23 0 "Corvane" 200 30 30 240 240 240 -1
row 143 0 2005 1 594 144 23 0 "Corvane" 200 30 30 240 240 240 -1
row 143 1 2005 2 595 144 23 0 "Corvane" 200 30 30 240 240 240 -1
row 144 0 2004 0 596 145 0 0 "Corvane" 240 120 20 40 40 45 -1
row 144 0 2005 1 597 145 0 0 "Corvane" 240 120 20 40 40 45 -1
row 144 1 2005 2 598 145 0 0 "Corvane" 240 120 20 40 40 45 -1
row 145 0 2004 0 599 146 1 0 "Corvane" 30 60 30 140 200 40 -1
row 145 0 2005 1 600 146 1 0 "Corvane" 30 60 30 140 200 40 -1
row 145 1 2005 2 601 146 1 0 "Corvane" 30 60 30 140 200 40 -1
row 146 0 2004 0 602 147 2 0 "Corvane" 230 200 120 110 60 30 -1
row 146 0 2005 1 603 147 2 0 "Corvane" 230 200 120 110 60 30 -1
row 146 1 2005 2 604 147 2 0 "Corvane" 230 200 120 110 60 30 -1
row 147 0 2004 0 605 148 3 0 "Corvane" 240 240 240 70 130 230 -1
row 147 0 2005 1 606 148 3 0 "Corvane" 240 240 240 70 130 230 -1
row 147 1 2005 2 607 148 3 0 "Corvane" 240 240 240 70 130 230 -1
row 148 0 2004 0 608 149 4 0 "Corvane" 240 200 60 180 20 70 -1
row 148 0 2005 1 609 149 4 0 "Corvane" 240 200 60 180 20 70 -1
row 148 1 2005 2 610 149 4 0 "Corvane" 240 200 60 180 20 70 -1
row 149 0 2004 0 611 150 5 0 "Corvane" 20 60 160 150 150 160 -1
row 149 0 2005 1 612 150 5 0 "Corvane" 20 60 160 150 150 160 -1
row 149 1 2005 2 613 150 5 0 "Corvane" 20 60 160 150 150 160 -1
row 150 0 2004 0 614 151 6 0 "Corvane" 30 80 200 250 210 30 -1
row 150 0 2005 1 615 151 6 0 "Corvane" 30 80 200 250 210 30 -1
row 150 1 2005 2 616 151 6 0 "Corvane" 30 80 200 250 210 30 -1
row 151 0 2004 0 617 152 7 0 "Corvane" 200 40 40 240 240 240 -1
row 151 0 2005 1 618 152 7 0 "Corvane" 200 40 40 240 240 240 -1
row 151 1 2005 2 619 152 7 0 "Corvane" 200 40 40 240 240 240 -1
row 152 0 2004 0 620 153 8 0 "Corvane" 30 150 60 240 240 240 -1
row 152 0 2005 1 621 153 8 0 "Corvane" 30 150 60 240 240 240 -1
row 152 1 2005 2 622 153 8 0 "Corvane" 30 150 60 240 240 240 -1
row 153 0 2004 0 623 154 9 0 "Corvane" 250 140 20 20 20 30 -1
row 153 0 2005 1 624 154 9 0 "Corvane" 250 140 20 20 20 30 -1
row 153 1 2005 2 625 154 9 0 "Corvane" 250 140 20 20 20 30 -1
row 154 0 2004 0 626 155 10 0 "Corvane" 120 40 170 230 200 40 -1
row 154 0 2005 1 627 155 10 0 "Corvane" 120 40 170 230 200 40 -1
row 154 1 2005 2 628 155 10 0 "Corvane" 120 40 170 230 200 40 -1
row 155 0 2004 0 629 156 11 0 "Corvane" 240 220 30 30 30 120 -1
row 155 0 2005 1 630 156 11 0 "Corvane" 240 220 30 30 30 120 -1
row 155 1 2005 2 631 156 11 0 "Corvane" 240 220 30 30 30 120 -1
row 156 0 2004 0 632 157 12 0 "Corvane" 20 160 170 250 250 250 -1
row 156 0 2005 1 633 157 12 0 "Corvane" 20 160 170 250 250 250 -1
row 156 1 2005 2 634 157 12 0 "Corvane" 20 160 170 250 250 250 -1
row 157 0 2004 0 635 158 13 0 "Corvane" 230 90 160 40 40 40 -1
row 157 0 2005 1 636 158 13 0 "Corvane" 230 90 160 40 40 40 -1
row 157 1 2005 2 637 158 13 0 "Corvane" 230 90 160 40 40 40 -1
row 158 0 2004 0 638 159 14 0 "Corvane" 240 240 240 200 30 30 -1
row 158 0 2005 1 639 159 14 0 "Corvane" 240 240 240 200 30 30 -1
row 158 1 2005 2 640 159 14 0 "Corvane" 240 240 240 200 30 30 -1
row 159 0 2004 0 641 160 15 0 "Corvane" 40 40 45 240 120 20 -1
row 159 0 2005 1 642 160 15 0 "Corvane" 40 40 45 240 120 20 -1
row 159 1 2005 2 643 160 15 0 "Corvane" 40 40 45 240 120 20 -1
row 160 0 2004 0 644 161 16 0 "Corvane" 140 200 40 30 60 30 -1
row 160 0 2005 1 645 161 16 0 "Corvane" 140 200 40 30 60 30 -1
row 160 1 2005 2 646 161 16 0 "Corvane" 140 200 40 30 60 30 -1
row 161 0 2004 0 647 162 17 0 "Corvane" 110 60 30 230 200 120 -1
row 161 0 2005 1 648 162 17 0 "Corvane" 110 60 30 230 200 120 -1
row 161 1 2005 2 649 162 17 0 "Corvane" 110 60 30 230 200 120 -1
row 162 0 2004 0 650 163 18 0 "Corvane" 70 130 230 240 240 240 -1
row 162 0 2005 1 651 163 18 0 "Corvane" 70 130 230 240 240 240 -1
row 162 1 2005 2 652 163 18 0 "Corvane" 70 130 230 240 240 240 -1
row 163 0 2004 0 653 164 19 0 "Corvane" 180 20 70 240 200 60 -1
row 163 0 2005 1 654 164 19 0 "Corvane" 180 20 70 240 200 60 -1
row 163 1 2005 2 655 164 19 0 "Corvane" 180 20 70 240 200 60 -1
row 164 0 2004 0 656 165 20 0 "Corvane" 150 150 160 20 60 160 -1
row 164 0 2005 1 657 165 20 0 "Corvane" 150 150 160 20 60 160 -1
row 164 1 2005 2 658 165 20 0 "Corvane" 150 150 160 20 60 160 -1
row 165 0 2004 0 659 166 21 0 "Corvane" 250 210 30 30 80 200 -1
row 165 0 2005 1 660 166 21 0 "Corvane" 250 210 30 30 80 200 -1
row 165 1 2005 2 661 166 21 0 "Corvane" 250 210 30 30 80 200 -1
row 166 0 2004 0 662 167 22 0 "Corvane" 240 240 240 200 40 40 -1
row 166 0 2005 1 663 167 22 0 "Corvane" 240 240 240 200 40 40 -1
row 166 1 2005 2 664 167 22 0 "Corvane" 240 240 240 200 40 40 -1
row 167 0 2004 0 665 168 23 0 "Corvane" 240 240 240 30 150 60 -1
row 167 0 2005 1 666 168 23 0 "Corvane" 240 240 240 30 150 60 -1
row 167 1 2005 2 667 168 23 0 "Corvane" 240 240 240 30 150 60 -1
row 168 0 2004 0 668 169 0 0 "Corvane" 20 20 30 250 140 20 -1
row 168 0 2005 1 669 169 0 0 "Corvane" 20 20 30 250 140 20 -1
row 168 1 2005 2 670 169 0 0 "Corvane" 20 20 30 250 140 20 -1
row 169 0 2004 0 671 170 1 0 "Corvane" 230 200 40 120 40 170 -1
row 169 0 2005 1 672 170 1 0 "Corvane" 230 200 40 120 40 170 -1
row 169 1 2005 2 673 170 1 0 "Corvane" 230 200 40 120 40 170 -1
row 170 0 2004 0 674 171 2 0 "Corvane" 30 30 120 240 220 30 -1
row 170 0 2005 1 675 171 2 0 "Corvane" 30 30 120 240 220 30 -1
row 170 1 2005 2 676 171 2 0 "Corvane" 30 30 120 240 220 30 -1
row 171 0 2004 0 677 172 3 0 "Corvane" 250 250 250 20 160 170 -1
row 171 0 2005 1 678 172 3 0 "Corvane" 250 250 250 20 160 170 -1
row 171 1 2005 2 679 172 3 0 "Corvane" 250 250 250 20 160 170 -1
row 172 0 2004 0 680 173 4 0 "Corvane" 40 40 40 230 90 160 -1
row 172 0 2005 1 681 173 4 0 "Corvane" 40 40 40 230 90 160 -1
row 172 1 2005 2 682 173 4 0 "Corvane" 40 40 40 230 90 160 -1
row 173 0 2004 0 683 174 5 0 "Corvane" 200 30 30 240 240 240 -1
row 173 0 2005 1 684 174 5 0 "Corvane" 200 30 30 240 240 240 -1
row 173 1 2005 2 685 174 5 0 "Corvane" 200 30 30 240 240 240 -1
row 174 0 2004 0 686 175 6 0 "Corvane" 240 120 20 40 40 45 -1
row 174 0 2005 1 687 175 6 0 "Corvane" 240 120 20 40 40 45 -1
row 174 1 2005 2 688 175 6 0 "Corvane" 240 120 20 40 40 45 -1
row 175 0 2004 0 689 176 7 0 "Corvane" 30 60 30 140 200 40 -1
row 175 0 2005 1 690 176 7 0 "Corvane" 30 60 30 140 200 40 -1
row 175 1 2005 2 691 176 7 0 "Corvane" 30 60 30 140 200 40 -1
row 250 0 2004 0 692 251 10 0 "Corvane" 140 200 40 30 60 30 -1
row 250 0 2005 1 693 251 10 0 "Corvane" 140 200 40 30 60 30 -1
row 251 0 2004 0 694 252 11 0 "Corvane" 110 60 30 230 200 120 -1
row 251 0 2005 1 695 252 11 0 "Corvane" 110 60 30 230 200 120 -1
row 180 0 2004 0 704 181 11 0 "Corvane" 60 120 200 240 240 240 -1
row 180 0 2005 1 705 181 11 0 "Corvane" 60 120 200 240 240 240 -1
row 252 0 2004 0 696 253 12 0 "Corvane" 70 130 230 240 240 240 -1
row 252 0 2005 1 697 253 12 0 "Corvane" 70 130 230 240 240 240 -1
row 253 0 2004 0 698 254 13 0 "Corvane" 180 20 70 240 200 60 -1
row 253 0 2005 1 699 254 13 0 "Corvane" 180 20 70 240 200 60 -1
row 254 0 2004 0 700 255 14 0 "Corvane" 150 150 160 20 60 160 -1
row 254 0 2005 1 701 255 14 0 "Corvane" 150 150 160 20 60 160 -1
row 255 0 2004 0 702 256 15 0 "Corvane" 250 210 30 30 80 200 -1
row 255 0 2005 1 703 256 15 0 "Corvane" 250 210 30 30 80 200 -1
table KSKR 16             # rookie-stripe copies: paint texture, index of the striped copy (texture 484 + index;
col DITC uint 16          # paint textures keep clear of 382-545)
col XDNR int 16
row 3 56
row 9 57
row 15 58
row 21 59
row 27 60
row 33 61
table TSGA 4              # autograph signing settings by fan-support range (both ends held): autographs a
col NIMF int 32           # level, seconds between requests and seconds a request stays
col XAMF int 32
col TNCU uint 16
col VTNI float 32
col EFIL float 32
row 0 99999 8 1.5 3.0
row 100000 555554 12 1.2 2.5
row 555555 2147483647 16 1.0 2.0
table FOGA 8              # autograph signing offer chance (0-100) by fan-support range (both ends held)
col NIMF int 32
col XAMF int 32
col NCHC float 32
row 0 49999 10
row 50000 99999 20
row 100000 299999 30
row 300000 555554 40
row 555555 2147483647 50
table CSVE 1              # car environment scroll: light bands a lap is cut into (at least 5; the renderer doubles it)
col TNIS uint 8
row 5
table YSCP 100            # race particle pools: systems per particle type for 1-4 local players
col YTRP int 32
col LPMN int 32
col RAPN int 32
row 0 1 4
row 1 1 4
row 2 1 4
row 3 1 6
row 4 1 4
row 5 1 4
row 6 1 6
row 7 1 4
row 8 1 4
row 9 1 2
row 10 1 2
row 11 1 2
row 12 1 2
row 13 1 4
row 14 1 4
row 15 1 4
row 16 1 6
row 17 1 6
row 18 1 4
row 19 1 8
row 20 1 4
row 21 1 8
row 22 1 12
row 23 1 6
row 24 1 4
row 0 2 3
row 1 2 3
row 2 2 3
row 3 2 5
row 4 2 3
row 5 2 3
row 6 2 5
row 7 2 3
row 8 2 3
row 9 2 2
row 10 2 2
row 11 2 2
row 12 2 2
row 13 2 3
row 14 2 3
row 15 2 3
row 16 2 5
row 17 2 5
row 18 2 3
row 19 2 6
row 20 2 3
row 21 2 6
row 22 2 9
row 23 2 5
row 24 2 3
row 0 3 2
row 1 3 2
row 2 3 2
row 3 3 3
row 4 3 2
row 5 3 2
row 6 3 3
row 7 3 2
row 8 3 2
row 9 3 1
row 10 3 1
row 11 3 1
row 12 3 1
row 13 3 2
row 14 3 2
row 15 3 2
row 16 3 3
row 17 3 3
row 18 3 2
row 19 3 4
row 20 3 2
row 21 3 4
row 22 3 6
row 23 3 3
row 24 3 2
row 0 4 2
row 1 4 2
row 2 4 2
row 3 4 3
row 4 4 2
row 5 4 2
row 6 4 3
row 7 4 2
row 8 4 2
row 9 4 1
row 10 4 1
row 11 4 1
row 12 4 1
row 13 4 2
row 14 4 2
row 15 4 2
row 16 4 3
row 17 4 3
row 18 4 2
row 19 4 4
row 20 4 2
row 21 4 4
row 22 4 6
row 23 4 3
row 24 4 2
table WDSC 16             # car shadows by track: day elevation of the light (0..1), light rows at night
col DIRT uint 8           # (poles a lap, height in ft; first row inside on a counter-clockwise track),
col VELE float 32         # shadow depth value (0..40)
col 1TNC int 32
col 1THL float 32
col 2TNC int 32
col 2THL float 32
col HTPD float 32
row 0 0.6 24 38.0 18 32.0 12.0
row 1 0.7 40 45.0 32 40.0 8.0
row 2 0.5 30 35.0 30 35.0 16.0
table ERPP 1              # the players' preferred cars and last race
col DIRC uint 16
col DICD uint 16
col 2IRC uint 16
col 2ICD uint 16
col DIAR uint 16
row 0 0 1 1 18
table LKSD 64             # driver skill at a track type (50-100)
col DIRD int 32
col PYTT int 8
col LKSD int 32
row 100 0 60
row 102 2 74
row 104 1 88
row 106 0 61
row 108 2 75
row 110 1 89
row 112 0 62
row 114 2 76
row 116 1 90
row 118 0 63
row 120 2 77
row 122 1 91
row 124 0 64
row 126 2 78
row 128 1 92
row 130 0 65
row 132 2 79
row 134 1 93
row 136 0 66
row 138 2 80
row 140 1 94
row 142 0 67
row 144 2 81
row 146 1 95
row 148 0 68
row 150 2 82
row 152 1 96
row 154 0 69
table TMSQ 8              # season boost steps: percent complete, drivers, boost
col CPSQ int 32
col DNSQ int 32
col BMSQ int 32
row 0 0 0
row 25 3 6
row 50 5 10
row 75 8 14
table NWNW 16             # open winner by year
col RAEY int 32
col DIRD int 32
row 2003 103
row 2004 105
table SNWN 16             # season backup of NWNW
col RAEY int 32
col DIRD int 32
table CNWN 16             # career backup of NWNW
col RAEY int 32
col DIRD int 32

# ---- Mode working tables and their per-mode backups ----------------------------------
table SMRC 200            # season backup of PMRC
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
col YTER int 16            # year of the last status change
col RYKR int 16            # rookie year
col SAFC int 32            # an AI driver's fan support
table CMRC 200            # career backup of PMRC
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
col YTER int 16            # year of the last status change
col RYKR int 16            # rookie year
col SAFC int 32            # an AI driver's fan support
table FMRC 200            # play-off backup of PMRC
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
col YTER int 16            # year of the last status change
col RYKR int 16            # rookie year
col SAFC int 32            # an AI driver's fan support
table SQRD 200            # qualifying results: series, driver, lap ms
col SRES int 8
col DIRD int 32
col TPAL int 32
table EQRD 200            # season backup of SQRD
col SRES int 8
col DIRD int 32
col TPAL int 32
table CQRD 200            # career backup of SQRD
col SRES int 8
col DIRD int 32
col TPAL int 32
table FQRD 200            # play-off backup of SQRD
col SRES int 8
col DIRD int 32
col TPAL int 32
table SSRD 200            # season standings: rank, points, earnings, end position of the last all-star race
col DIRD int 32
col SRES int 8
col RAEY int 32
col KNRC int 32
col TNPC int 32
col NRAE int 32
col DIRF int 32
col SPRF uint 8
col KRCP int 32
col NIFR int 32
col RTSR int 32
col NIWN int 32
col 5POT int 32
col 01PT int 32
col SPST int 32
col SPFT int 32
col PNFB int 32
col DPST float 32
col DLLN int 32
col PALN int 32
row 100 0 2004 1 150 0 0 0 0 0 0 0 0 0 0 0 45 0.0 0 0
row 101 0 2004 2 140 0 0 0 0 0 0 0 0 0 0 0 45 0.0 0 0
row 102 0 2004 3 130 0 0 0 0 0 0 0 0 0 0 0 45 0.0 0 0
table ESRD 200            # season backup of SSRD
col DIRD int 32
col SRES int 8
col RAEY int 32
col KNRC int 32
col TNPC int 32
col NRAE int 32
col DIRF int 32
col SPRF uint 8
col KRCP int 32
col NIFR int 32
col RTSR int 32
col NIWN int 32
col 5POT int 32
col 01PT int 32
col SPST int 32
col SPFT int 32
col PNFB int 32
col DPST float 32
col DLLN int 32
col PALN int 32
table CSRD 200            # career backup of SSRD
col DIRD int 32
col SRES int 8
col RAEY int 32
col KNRC int 32
col TNPC int 32
col NRAE int 32
col DIRF int 32
col SPRF uint 8
col KRCP int 32
col NIFR int 32
col RTSR int 32
col NIWN int 32
col 5POT int 32
col 01PT int 32
col SPST int 32
col SPFT int 32
col PNFB int 32
col DPST float 32
col DLLN int 32
col PALN int 32
table FSRD 200            # play-off backup of SSRD
col DIRD int 32
col SRES int 8
col RAEY int 32
col KNRC int 32
col TNPC int 32
col NRAE int 32
col DIRF int 32
col SPRF uint 8
col KRCP int 32
col NIFR int 32
col RTSR int 32
col NIWN int 32
col 5POT int 32
col 01PT int 32
col SPST int 32
col SPFT int 32
col PNFB int 32
col DPST float 32
col DLLN int 32
col PALN int 32
table NIWC 64             # championship wins
col DIRD int 32
col RAEY int 32
col SRES int 8
row 122 2000 0
row 109 2001 0
row 131 2002 0
row 104 2003 0
table SIWC 64             # season backup of NIWC
col DIRD int 32
col RAEY int 32
col SRES int 8
table CIWC 64             # career backup of NIWC
col DIRD int 32
col RAEY int 32
col SRES int 8
table FIWC 64             # play-off backup of NIWC
col DIRD int 32
col RAEY int 32
col SRES int 8
table LPSD 64             # pole awards
col LOPN int 32
col DIRD int 32
col SRES int 8
table SPSD 64             # season backup of LPSD
col LOPN int 32
col DIRD int 32
col SRES int 8
table CPSD 64             # career backup of LPSD
col LOPN int 32
col DIRD int 32
col SRES int 8
table FPSD 64             # play-off backup of LPSD
col LOPN int 32
col DIRD int 32
col SRES int 8
table DHCS 728            # the season schedule
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table SHCS 728            # season backup of DHCS
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table CHCS 728            # career backup of DHCS
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table FHCS 728            # play-off backup of DHCS
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table TDES 1              # the season date
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 0 0
table SDES 1              # season backup of TDES
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
table CDES 1              # career backup of TDES
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
table FDES 1              # play-off backup of TDES
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
table NWHS 16             # shootout winners
col DIRD int 32
col RAEY int 32
table SWHS 16             # season backup of NWHS
col DIRD int 32
col RAEY int 32
table CWHS 16             # career backup of NWHS
col DIRD int 32
col RAEY int 32
table TSRS 8              # series states
col SRES int 8
col TTSD int 8
row 0 0
row 1 0
row 2 0
row 3 0
row 4 0
table STSS 8              # season backup of TSRS
col SRES int 8
col TTSD int 8
table CTSS 8              # career backup of TSRS
col SRES int 8
col TTSD int 8
table HTSS 8              # play-off backup of TSRS
col SRES int 8
col TTSD int 8
table NIWR 200            # race wins
col DIRD int 32
col DIAR uint 16
row 101 18
table TTSR 64             # race statistics: winner, lead changes, caution laps, cautions
col DIAR uint 16
col SRES int 8
col NIWR int 32
col HCLN int 16
col PLCR int 16
col LCSR int 16
table SRRD 512            # driver race statistics: start, speeds, laps, laps led, finish
col DIAR uint 16
col DIRD int 32
col SOPS uint 8
col SRES int 8
col DPST float 32
col PALF float 32
col NPLF int 16
col NRAE int 32
col PALN int 16
col DLLN int 16
col SOPE uint 8
col TIPF float 32
col TNPC int 32            # race points
col UNOB int 32            # bonus points
table SPSA 16             # all-star segment places: driver (-1 empty) and the place's extra purse
col GSSA int 8
col PSSA int 8
col DIRD int 32
col RPSA int 32
row 1 0 -1 25000
row 1 1 -1 15000
row 1 2 -1 10000
row 2 0 -1 25000
row 2 1 -1 15000
row 2 2 -1 10000
row 3 0 -1 250000
table PERE 1              # the career economy's one row: balance and earnings by kind
col BPRE int 32
col NRES int 32
col REBS int 32
col RERM int 32
col WRRE int 32
col PTRE int 32
col RLAS int 32            # contract salary
col SDWA int 32            # awards
row 0 0 0 0 0 0 0 0
table MTLB 64             # track lap records (ms) by track and series, as set by the players
col TPAL int 32
col DIRD int 32
col TNOM int 32
col YYAD int 32
col RAEY int 32
col DHPT uint 8
col SRES int 8
table SHLB 64             # track lap records to beat when a track has none of its own
col TPAL int 32
col DIRD int 32
col TNOM int 32
col YYAD int 32
col RAEY int 32
col DHPT uint 8
col SRES int 8
table SNWR 200            # season backup of NIWR
col DIRD int 32
col DIAR uint 16
table CNWR 200            # career backup of NIWR
col DIRD int 32
col DIAR uint 16
table HNWR 200            # play-off backup of NIWR
col DIRD int 32
col DIAR uint 16

# ---- Cars: gear sets, pit crew, custom-car sponsors, set-ups, per-track physics tweaks ----
# (the car rows of the race world, kept in one block; drivers and player options
# live with the game set-up tables)
table REGP 8              # gear sets: 1st..4th, reverse (negative: it turns the wheels back), final drive
col TSRP int 8
col RGIF float 32
col RGES float 32
col RGHT float 32
col RGOF float 32
col RGER float 32
col EGER float 32
row 1 2.58 1.85 1.36 1.00 -2.90 4.11
row 2 2.43 1.71 1.28 1.00 -2.90 3.89
row 3 2.20 1.60 1.23 1.00 -2.80 3.70
row 4 2.74 1.96 1.45 1.00 -3.00 4.56
table ERAC 1              # career pit crew: skill, speed; autograph sessions denied in a row
col KSPC float 32
col PSPC float 32
col TDUA int 32
row 0.5 0.5 0
table RGUA 8              # autograph grades: minimum signed percentage, grade, fans won
col CPNS int 32
col EDRG string 256
col SAFC int 32
row 0 "Writer's Cramp" 0
row 25 "Scribbler" 250
row 50 "Steady Hand" 1000
row 75 "Fan Favorite" 2500
row 90 "Signature Star" 5000
table LKTI 16             # tracks of each series, for the best-lap tables
col DIRT uint 8
col SRES int 8
row 0 0
row 1 0
row 2 0
row 0 1
row 1 1
row 2 1
row 0 2
row 1 2
row 2 2
row 0 3
row 1 3
row 2 3
row 0 4
row 1 4
row 2 4
table POPD 1              # pit options defaults: left tires, right tires, repair, fuel in cans
col RITL uint 8
col RITR uint 8
col RPER uint 8
col OLUF float 32
row 1 1 1 2.0
table DCLU 128            # reward cards unlocked: card, switched on, level
col NDRC int 32
col EDRC uint 8
col LVLC int 32
table RACC 16             # custom cars: five sponsor places, body, model, number, style, trim
col DIRC uint 16
col OPSP int 32
col OPSS int 32
col OPSA int 32
col OPST int 32
col OPSD int 32
col MHCS int 8
col LDMC int 8
col DMNC string 40
col MUNC int 16
col YTSN int 8
col CITS int 8
col DISC int 8             # skin slot of the design
col SRES int 8
col PYTC uint 8
col AVAI uint 8
row 10 7 3 1 0 0 0 0 "10" 10 0 0 1 0 0 1
row 21 2 9 4 0 0 0 0 "21" 21 0 0 2 0 0 1
row 32 5 6 8 0 0 0 0 "32" 32 0 0 3 0 0 1
row 43 1 2 3 0 0 0 0 "43" 43 0 0 4 0 0 1
row 180 4 5 6 0 0 0 2 "88" 88 1 0 5 0 3 1
row 251 0 0 0 0 0 0 0 "77" 77 0 0 0 0 3 1
row 252 0 0 0 0 0 0 1 "77" 77 0 0 0 1 3 1
row 253 0 0 0 0 0 0 4 "77" 77 0 0 0 2 3 1
row 254 0 0 0 0 0 0 8 "77" 77 0 0 0 3 3 1
row 255 0 0 0 0 0 0 2 "77" 77 0 0 0 4 3 1
table CACC 16             # career backup of RACC
col DIRC uint 16
col OPSP int 32
col OPSS int 32
col OPSA int 32
col OPST int 32
col OPSD int 32
col MHCS int 8
col LDMC int 8
col DMNC string 40
col MUNC int 16
col YTSN int 8
col CITS int 8
col AVAI uint 8
col DISC int 8
table LAPC 72             # custom-car colours: car, slot 0-8, red, green, blue
col DIRC uint 16
col DIOC uint 8
col DERP uint 8
col NRGP uint 8
col ULBP uint 8
row 251 0 200 20 20
row 251 1 240 240 240
row 251 2 20 20 120
row 251 3 250 200 30
row 251 4 40 40 40
row 251 5 250 250 250
row 251 6 20 20 20
row 251 7 250 210 40
row 251 8 30 30 30
row 180 0 20 60 160
row 180 1 240 240 240
row 180 2 200 30 30
row 180 3 250 200 30
row 180 4 40 40 40
row 180 5 250 250 250
row 180 6 20 20 20
row 180 7 250 210 40
row 180 8 30 30 30
row 252 0 240 45 80
row 252 1 24 9 44
row 252 2 60 45 180
row 252 3 34 225 90
row 252 4 80 65 100
row 252 5 250 250 250
row 252 6 20 20 20
row 252 7 250 210 40
row 252 8 30 30 30
row 253 0 24 70 140
row 253 1 64 34 104
row 253 2 100 70 240
row 253 3 74 250 150
row 253 4 120 90 160
row 253 5 250 250 250
row 253 6 20 20 20
row 253 7 250 210 40
row 253 8 30 30 30
row 254 0 64 95 200
row 254 1 104 59 164
row 254 2 140 95 44
row 254 3 114 19 210
row 254 4 160 115 220
row 254 5 250 250 250
row 254 6 20 20 20
row 254 7 250 210 40
row 254 8 30 30 30
row 255 0 104 120 4
row 255 1 144 84 224
row 255 2 180 120 104
row 255 3 154 44 14
row 255 4 200 140 24
row 255 5 250 250 250
row 255 6 20 20 20
row 255 7 250 210 40
row 255 8 30 30 30
table TNOF 16             # number fonts of created cars: style, name
col DIOF int 8
col MNOF string 256
row 0 "Block"
row 1 "Slab"
row 2 "Italic Block"
row 3 "Stencil"
row 4 "Outline"
row 5 "Condensed"
row 6 "Wide"
row 7 "Rounded"
row 8 "Serif"
row 9 "Script"
row 10 "Square"
row 11 "Shadow"
row 12 "Racing"
row 13 "Modern"
row 14 "Classic"
table MAET 8              # racing teams of created cars: team, name
col DIMT int 32
col MNMT string 320
row 1 "Team 1"
row 2 "Team 2"
row 3 "Team 3"
row 4 "Team 4"
row 5 "Team 5"
table RACE 17             # car model display names (enum display)
col LAVE int 8
col SIDE string 256
row 0 "Corvane"
row 1 "Stallex"
row 2 "Brumont"
row 3 "Aster"
row 4 "Corvane S"
row 5 "Vireo"
row 6 "Kestrel"
row 7 "Halden"
row 8 "Corvane R"
row 9 "Pacer"
row 10 "Talon"
row 11 "Mistral"
row 12 "Orra"
row 13 "Sable"
row 14 "Quill"
row 15 "Tern"
row 16 "Brisk"
table CAPC 72             # career backup of LAPC
col DIRC uint 16
col DIOC uint 8
col DERP uint 8
col NRGP uint 8
col ULBP uint 8
table GRGC 8              # the career player's garage by series: own car, car driven now
col SRES int 8
col ICRO int 32
col DIRC int 32
row 0 251 -1
row 1 252 -1
row 2 253 -1
row 3 254 -1
row 4 255 -1
table CRGC 8              # career backup of GRGC
col SRES int 8
col ICRO int 32
col DIRC int 32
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
table TSCC 128            # the four local players' set-ups, copied from TSCD at start-up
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
row 0 0 1.67 0.99 1.64 1.64 0.40 0.14 0.90 0.50 220 200 185 170 1.03 1.02 0.004 1.000 0.960
row 0 1 1.66 0.97 1.64 1.64 0.40 0.14 0.90 0.50 220 200 185 170 1.04 1.00 0.004 1.020 0.980
row 0 2 1.67 1.01 1.64 1.64 0.40 0.14 0.90 0.50 220 200 185 170 1.03 0.98 0.000 1.040 0.980
row 0 3 1.61 0.99 1.64 1.64 0.40 0.10 0.90 0.50 220 200 185 170 1.00 1.05 0.003 1.000 1.000
row 0 4 1.67 0.97 1.64 1.64 0.40 0.15 0.90 0.50 220 200 185 170 1.02 1.03 0.004 1.000 0.950
row 0 5 1.67 1.02 1.64 1.64 0.40 0.13 0.90 0.50 220 200 185 170 1.02 1.03 0.004 1.030 0.970
row 0 6 1.59 0.98 1.64 1.64 0.40 0.10 0.90 0.50 220 200 185 170 0.95 1.05 0.003 1.000 0.990
row 0 7 1.62 1.02 1.64 1.64 0.40 0.14 0.90 0.50 220 200 185 170 1.01 1.01 0.003 1.010 0.970
row 0 8 1.64 0.99 1.64 1.64 0.40 0.13 0.90 0.50 220 200 185 170 0.98 1.05 0.000 1.000 0.970
row 0 9 1.61 1.00 1.64 1.64 0.40 0.12 0.90 0.50 220 200 185 170 1.04 0.98 0.003 1.050 0.950
row 0 10 1.69 1.01 1.64 1.64 0.40 0.15 0.90 0.50 220 200 185 170 1.04 1.05 0.002 1.010 0.970
row 0 11 1.64 1.00 1.64 1.64 0.40 0.12 0.90 0.50 220 200 185 170 1.04 1.01 0.004 1.050 1.000
row 0 12 1.61 0.99 1.64 1.64 0.40 0.11 0.90 0.50 220 200 185 170 0.99 1.01 0.001 1.000 0.960
row 0 13 1.61 0.97 1.64 1.64 0.40 0.14 0.90 0.50 220 200 185 170 0.99 1.04 0.003 1.050 0.950
row 0 14 1.64 0.97 1.64 1.64 0.40 0.11 0.90 0.50 220 200 185 170 1.01 0.98 0.002 1.020 0.950
row 0 15 1.66 1.02 1.64 1.64 0.40 0.11 0.90 0.50 220 200 185 170 0.99 0.96 0.000 1.020 0.960
row 0 16 1.62 1.03 1.64 1.64 0.40 0.11 0.90 0.50 220 200 185 170 1.05 1.03 0.001 1.010 0.960
row 0 18 1.67 0.99 1.64 1.64 0.40 0.15 0.90 0.50 220 200 185 170 1.01 0.97 0.003 1.030 0.970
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

# ---- AI decisions: respect, driver errors, breakdowns -----------------------------
table PRPA 800            # respect of a driver toward a player slot: rating, rating before the last race
col DIRD int 32
col DILP int 8
col PSER uint 8
col VERP uint 8
row 101 0 62 55
row 104 0 28 34
row 107 0 81 79
table SRPA 800            # season backup of PRPA
col DIRD int 32
col DILP int 8
col PSER uint 8
col VERP uint 8
table CRPA 800            # career backup of PRPA
col DIRD int 32
col DILP int 8
col PSER uint 8
col VERP uint 8
table FRPA 800            # play-off backup of PRPA
col DIRD int 32
col DILP int 8
col PSER uint 8
col VERP uint 8
table SERD 512            # respect between two drivers: of DIRD toward DIRO
col DIRD int 32
col DIRO int 32
col PSER uint 8
row 101 102 35
row 102 101 40
row 103 105 88
row 106 108 12
table REIA 16             # planned driver errors by race length and kind (0 bobble, 1 loss of control):
col NLRS uint 8            # count mean and spread, per-lap limit mean and spread
col RORE int 8
col ENVA float 32
col AVRE float 32
col LLPA float 32
col VLLP float 32
row 4 0 0.5 0.5 1.0 0.0
row 4 1 0.3 0.5 1.0 0.0
row 8 0 1.0 0.7 1.0 0.0
row 8 1 0.5 0.5 1.0 0.0
row 12 0 1.5 1.0 1.0 0.3
row 12 1 0.7 0.6 1.0 0.0
row 25 0 3.0 1.5 1.0 0.5
row 25 1 1.5 1.0 1.0 0.3
row 50 0 6.0 2.0 1.2 0.5
row 50 1 3.0 1.5 1.0 0.3
row 100 0 10.0 3.0 1.5 0.5
row 100 1 5.0 2.0 1.0 0.5
table OBRE 16             # bobble profiles by physical track: window start and end (lap fraction),
col DHPT uint 8            # share in percent, duration (s), steering disturbance
col TRTS float 32
col DNEE float 32
col ERHS float 32
col TOMT float 32
col FOOI int 8
row 0 0.05 0.30 50.0 0.8 3
row 0 0.50 0.80 50.0 0.8 3
row 1 0.10 0.35 40.0 1.0 2
row 1 0.55 0.85 60.0 1.0 2
row 2 0.20 0.45 50.0 0.7 4
row 2 0.60 0.90 50.0 0.7 4
table CLRE 16             # loss-of-control profiles by physical track, columns as OBRE
col DHPT uint 8
col TRTS float 32
col DNEE float 32
col ERHS float 32
col TOMT float 32
col FOOI int 8
row 0 0.10 0.30 60.0 2.0 8
row 0 0.55 0.75 40.0 2.5 10
row 1 0.15 0.35 50.0 2.5 9
row 1 0.60 0.80 50.0 2.5 9
row 2 0.25 0.45 50.0 2.0 10
row 2 0.65 0.85 50.0 2.0 10
table DBIA 8              # planned breakdowns by race length: count mean and spread
col NLRS uint 8
col DBNA float 32
col AVDB float 32
row 4 0.1 0.3
row 8 0.2 0.4
row 12 0.2 0.4
row 25 0.4 0.6
row 50 0.8 0.8
row 100 1.5 1.0

# ---- Constant tables flattened for physics and AI; CPHY rows go by ORDR ------------------
table CPHY 8
col ORDR uint 8
col GRAV float 32
col DRAG float 32
col NAME string 128
col MASS int 32
row 2 9.81 0.32 "hauler" 1600
row 0 9.81 0.30 "crown" 1545
row 1 9.81 0.31 "contender" 1500
table CAIP 4
col FUEL float 32
col TIRE uint 16
row 0.25 40
row 0.125 60
table PFIA 2              # AI pit fuel levels (fraction of a tank used) by race-length class (ORDR 0: 25, 50
col ORDR uint 8            # and 100 percent; 1: the others): pit abort, must pit, window open; practice wear
col FLAB float 32
col FLMP float 32
col FLWO float 32
col WRPT float 32
row 0 0.5 0.9 0.7 0.6
row 1 0.25 0.85 0.6 0.6
)DB"
// ---- Season tables: the generated calendars, points and history, then the season
// modes' own working tables.
R"DB(
# ---- Season calendars, points and history: written by dbbuild --season-tables; regenerate, do not edit.
table DTSS 320            # full calendar: every session of every race (week, day, race, sessions)
col KEEW uint 8
col YYAD uint 8
col DIAR uint 16
col SCAR uint 16
row 0 4 0 1
row 0 4 0 2
row 0 5 0 4
row 0 5 0 16
row 0 6 0 32
row 1 4 2 1
row 1 4 2 2
row 1 5 2 16
row 1 6 2 32
row 2 4 3 1
row 2 4 3 2
row 2 5 3 16
row 2 6 3 32
row 3 4 4 1
row 3 4 4 2
row 3 5 4 16
row 3 6 4 32
row 4 4 5 1
row 4 4 5 2
row 4 5 5 16
row 4 6 5 32
row 5 4 6 1
row 5 4 6 2
row 5 5 6 16
row 5 6 6 32
row 7 4 7 1
row 7 4 7 2
row 7 5 7 16
row 7 6 7 32
row 8 4 8 1
row 8 4 8 2
row 8 5 8 16
row 8 6 8 32
row 9 4 9 1
row 9 4 9 2
row 9 5 9 16
row 9 6 9 32
row 10 4 10 1
row 10 4 10 2
row 10 5 10 16
row 10 6 10 32
row 11 4 11 1
row 11 4 11 2
row 11 5 11 16
row 11 6 11 32
row 13 4 12 1
row 13 4 12 2
row 13 5 12 16
row 13 6 12 32
row 14 4 13 1
row 14 4 13 2
row 14 5 13 16
row 14 6 13 32
row 15 4 19 1
row 15 4 19 2
row 15 5 19 16
row 15 6 19 32
row 16 4 20 1
row 16 4 20 2
row 16 5 20 16
row 16 6 20 32
row 17 4 21 1
row 17 4 21 2
row 17 5 21 16
row 17 6 21 32
row 19 4 23 1
row 19 4 23 2
row 19 5 23 16
row 19 6 23 32
row 20 4 24 1
row 20 4 24 2
row 20 5 24 16
row 20 6 24 32
row 21 4 25 1
row 21 4 25 2
row 21 5 25 16
row 21 6 25 32
row 22 4 26 1
row 22 4 26 2
row 22 5 26 16
row 22 6 26 32
row 23 4 27 1
row 23 4 27 2
row 23 5 27 16
row 23 6 27 32
row 25 4 29 1
row 25 4 29 2
row 25 5 29 16
row 25 6 29 32
row 26 4 32 1
row 26 4 32 2
row 26 5 32 16
row 26 6 32 32
row 28 4 33 1
row 28 4 33 2
row 28 5 33 16
row 28 6 33 32
row 29 4 34 1
row 29 4 34 2
row 29 5 34 16
row 29 6 34 32
row 30 4 15 1
row 30 4 15 2
row 30 5 15 16
row 30 6 15 32
row 31 4 28 1
row 31 4 28 2
row 31 5 28 16
row 31 6 28 32
row 32 4 40 1
row 32 4 40 2
row 32 5 40 16
row 32 6 40 32
row 33 4 18 1
row 33 4 18 2
row 33 5 18 16
row 33 6 18 32
row 34 4 30 1
row 34 4 30 2
row 34 5 30 16
row 34 6 30 32
row 35 4 17 1
row 35 4 17 2
row 35 5 17 16
row 35 6 17 32
row 36 4 16 1
row 36 4 16 2
row 36 5 16 16
row 36 6 16 32
row 37 4 1 1
row 37 4 1 2
row 37 5 1 16
row 37 6 1 32
row 38 4 31 1
row 38 4 31 2
row 38 5 31 16
row 38 6 31 32
row 39 4 14 1
row 39 4 14 2
row 39 5 14 16
row 39 6 14 32
row 40 4 22 1
row 40 4 22 2
row 40 5 22 16
row 40 6 22 32
row 1 2 41 2
row 1 3 41 32
row 3 2 42 2
row 3 3 42 32
row 5 2 43 2
row 5 3 43 32
row 7 2 44 2
row 7 3 44 32
row 9 2 45 2
row 9 3 45 32
row 11 2 46 2
row 11 3 46 32
row 13 2 47 2
row 13 3 47 32
row 15 2 48 2
row 15 3 48 32
row 17 2 49 2
row 17 3 49 32
row 19 2 50 2
row 19 3 50 32
row 21 2 51 2
row 21 3 51 32
row 23 2 52 2
row 23 3 52 32
row 25 2 53 2
row 25 3 53 32
row 27 2 54 2
row 27 3 54 32
row 29 2 55 2
row 29 3 55 32
row 31 2 56 2
row 31 3 56 32
row 33 2 57 2
row 33 3 57 32
row 35 2 58 2
row 35 3 58 32
row 37 2 59 2
row 37 3 59 32
row 0 1 63 2
row 0 2 63 32
row 2 1 64 2
row 2 2 64 32
row 4 1 65 2
row 4 2 65 32
row 6 1 66 2
row 6 2 66 32
row 8 1 67 2
row 8 2 67 32
row 10 1 68 2
row 10 2 68 32
row 12 1 69 2
row 12 2 69 32
row 14 1 70 2
row 14 2 70 32
row 16 1 71 2
row 16 2 71 32
row 18 1 72 2
row 18 2 72 32
row 20 1 73 2
row 20 2 73 32
row 22 1 74 2
row 22 2 74 32
row 24 1 75 2
row 24 2 75 32
row 26 1 76 2
row 26 2 76 32
row 28 1 77 2
row 28 2 77 32
row 30 1 78 2
row 30 2 78 32
row 32 1 79 2
row 32 2 79 32
row 34 1 80 2
row 34 2 80 32
row 36 1 81 2
row 36 2 81 32
row 38 1 82 2
row 38 2 82 32
row 40 1 83 2
row 40 2 83 32
row 0 0 85 2
row 0 1 85 32
row 3 0 86 2
row 3 1 86 32
row 6 0 87 2
row 6 1 87 32
row 9 0 88 2
row 9 1 88 32
row 12 0 89 2
row 12 1 89 32
row 15 0 90 2
row 15 1 90 32
row 18 0 91 2
row 18 1 91 32
row 21 0 92 2
row 21 1 92 32
row 24 0 93 2
row 24 1 93 32
row 27 0 94 2
row 27 1 94 32
row 30 0 95 2
row 30 1 95 32
row 33 0 96 2
row 33 1 96 32
row 36 0 97 2
row 36 1 97 32
row 39 0 98 2
row 39 1 98 32
row 42 0 99 2
row 42 1 99 32
row 2 0 100 2
row 2 3 100 32
row 6 0 101 2
row 6 3 101 32
row 10 0 102 2
row 10 3 102 32
row 14 0 103 2
row 14 3 103 32
row 18 0 104 2
row 18 3 104 32
row 22 0 105 2
row 22 3 105 32
row 26 0 106 2
row 26 3 106 32
row 30 0 107 2
row 30 3 107 32
row 34 0 108 2
row 34 3 108 32
row 38 0 109 2
row 38 3 109 32
table SMNS 128            # shorter calendars: race week, race, sessions, smallest size holding it
col KEEW uint 8
col DIAR uint 16
col SCAR uint 16
col YTSS int 8
row 0 0 55 0
row 1 2 51 2
row 2 3 51 1
row 3 4 51 2
row 4 5 51 0
row 5 6 51 2
row 7 7 51 1
row 8 8 51 2
row 9 9 51 0
row 10 10 51 2
row 11 11 51 1
row 13 12 51 2
row 14 13 51 0
row 15 19 51 2
row 16 20 51 1
row 17 21 51 2
row 19 23 51 0
row 20 24 51 2
row 21 25 51 1
row 22 26 51 2
row 23 27 51 0
row 25 29 51 2
row 26 32 51 1
row 28 33 51 2
row 29 34 51 0
row 30 15 51 2
row 31 28 51 1
row 32 40 51 2
row 33 18 51 0
row 34 30 51 2
row 35 17 51 1
row 36 16 51 2
row 37 1 51 0
row 38 31 51 2
row 39 14 51 1
row 40 22 51 2
row 1 41 34 0
row 3 42 34 2
row 5 43 34 1
row 7 44 34 2
row 9 45 34 0
row 11 46 34 2
row 13 47 34 1
row 15 48 34 2
row 17 49 34 0
row 19 50 34 2
row 21 51 34 1
row 23 52 34 2
row 25 53 34 0
row 27 54 34 2
row 29 55 34 1
row 31 56 34 2
row 33 57 34 0
row 35 58 34 2
row 37 59 34 1
row 0 63 34 0
row 2 64 34 2
row 4 65 34 1
row 6 66 34 2
row 8 67 34 0
row 10 68 34 2
row 12 69 34 1
row 14 70 34 2
row 16 71 34 0
row 18 72 34 2
row 20 73 34 1
row 22 74 34 2
row 24 75 34 0
row 26 76 34 2
row 28 77 34 1
row 30 78 34 2
row 32 79 34 0
row 34 80 34 2
row 36 81 34 1
row 38 82 34 2
row 40 83 34 0
row 0 85 34 0
row 3 86 34 2
row 6 87 34 1
row 9 88 34 2
row 12 89 34 0
row 15 90 34 2
row 18 91 34 1
row 21 92 34 2
row 24 93 34 0
row 27 94 34 2
row 30 95 34 1
row 33 96 34 2
row 36 97 34 0
row 39 98 34 2
row 42 99 34 1
row 2 100 34 0
row 6 101 34 2
row 10 102 34 1
row 14 103 34 2
row 18 104 34 0
row 22 105 34 2
row 26 106 34 1
row 30 107 34 2
row 34 108 34 0
row 38 109 34 2
table STNP 43             # by finishing place: purse share (percent), race points
col CALP uint 8
col TCPP float 32
col STNP int 32
row 0 18.0 180
row 1 12.0 170
row 2 9.0 165
row 3 7.0 160
row 4 6.0 155
row 5 5.0 150
row 6 4.5 146
row 7 4.0 142
row 8 3.5 138
row 9 3.0 134
row 10 0.0 130
row 11 0.0 127
row 12 0.0 124
row 13 0.0 121
row 14 0.0 118
row 15 0.0 115
row 16 0.0 112
row 17 0.0 109
row 18 0.0 106
row 19 0.0 103
row 20 0.0 100
row 21 0.0 97
row 22 0.0 94
row 23 0.0 91
row 24 0.0 88
row 25 0.0 85
row 26 0.0 82
row 27 0.0 79
row 28 0.0 76
row 29 0.0 73
row 30 0.0 70
row 31 0.0 67
row 32 0.0 64
row 33 0.0 61
row 34 0.0 58
row 35 0.0 55
row 36 0.0 52
row 37 0.0 49
row 38 0.0 46
row 39 0.0 43
row 40 0.0 40
row 41 0.0 37
row 42 0.0 34
table RAWA 8              # awards: prize money (0 the pole award)
col RAWA int 32
col AWER int 32
row 0 10000
table LMSF 8              # fan-support scale by series
col SRES int 8
col CPSF int 32
row 0 100
row 1 60
row 2 45
row 3 25
row 4 35
table TSRD 200            # series-0 drivers' poles, wins and ranks in the years before 2004
col DIRD int 32
col RAEY int 32
col SRES int 8
col LOPN int 32
col NIWN int 32
col KNRC int 32
col RTSR int 32             # starts
col 5POT int 32
col 01PT int 32
col SPST int 32             # sums of start and finish positions
col SPFT int 32
col PNFB int 32
col TNPC int 32
row 100 2001 0 0 2 42 36 4 7 936 972 0 1480
row 100 2002 0 0 0 43 36 2 5 936 972 0 1420
row 100 2003 0 0 0 44 36 1 4 972 1008 0 1360
row 101 2001 0 3 0 3 36 12 20 216 252 0 3820
row 101 2002 0 0 3 4 36 14 22 252 288 0 3760
row 101 2003 0 0 3 5 36 14 22 252 288 0 3700
row 102 2001 0 0 0 20 36 7 13 540 576 0 2800
row 102 2002 0 1 0 21 36 7 13 540 576 0 2740
row 102 2003 0 0 0 22 36 7 13 576 612 0 2680
row 103 2001 0 0 2 37 36 5 9 828 864 0 1780
row 103 2002 0 0 2 38 36 5 9 864 900 0 1720
row 103 2003 0 3 0 39 36 3 7 864 900 0 1660
row 104 2001 0 0 0 54 36 0 2 1152 1188 0 760
row 104 2002 0 0 0 55 36 0 2 1152 1188 0 700
row 104 2003 0 0 3 56 36 3 4 1188 1224 0 640
row 105 2001 0 0 1 15 36 10 17 432 468 0 3100
row 105 2002 0 0 0 16 36 8 14 468 504 0 3040
row 105 2003 0 0 0 17 36 8 14 468 504 0 2980
row 106 2001 0 4 0 32 36 4 8 756 792 0 2080
row 106 2002 0 0 2 33 36 6 10 756 792 0 2020
row 106 2003 0 0 2 34 36 6 10 792 828 0 1960
row 107 2001 0 0 0 49 36 0 2 1044 1080 0 1060
row 107 2002 0 2 0 50 36 0 2 1080 1116 0 1000
row 107 2003 0 0 1 51 36 1 3 1080 1116 0 940
row 108 2001 0 0 1 10 36 11 18 360 396 0 3400
row 108 2002 0 0 1 11 36 11 18 360 396 0 3340
row 108 2003 0 4 0 12 36 9 16 396 432 0 3280
row 109 2001 0 0 0 27 36 6 11 648 684 0 2380
row 109 2002 0 0 0 28 36 5 10 684 720 0 2320
row 109 2003 0 0 2 29 36 7 12 684 720 0 2260
row 110 2001 0 0 3 44 36 4 7 972 1008 0 1360
row 110 2002 0 0 0 45 36 1 4 972 1008 0 1300
row 110 2003 0 0 1 46 36 2 5 1008 1044 0 1240
row 111 2001 0 1 0 5 36 11 19 252 288 0 3700
row 111 2002 0 0 1 6 36 12 20 288 324 0 3640
row 111 2003 0 0 1 7 36 12 20 288 324 0 3580
row 112 2001 0 0 0 22 36 7 13 576 612 0 2680
row 112 2002 0 3 0 23 36 7 13 576 612 0 2620
row 112 2003 0 0 0 24 36 6 11 612 648 0 2560
row 113 2001 0 0 3 39 36 6 10 864 900 0 1660
row 113 2002 0 0 3 40 36 5 8 900 936 0 1600
row 113 2003 0 1 0 41 36 2 5 900 936 0 1540
row 114 2001 0 0 0 56 36 0 1 1188 1224 0 640
row 114 2002 0 0 0 1 36 12 20 180 216 0 3940
row 114 2003 0 0 1 2 36 13 21 216 252 0 3880
row 115 2001 0 0 2 17 36 10 16 468 504 0 2980
row 115 2002 0 0 0 18 36 8 14 504 540 0 2920
row 115 2003 0 0 0 19 36 8 14 504 540 0 2860
row 116 2001 0 2 0 34 36 4 8 792 828 0 1960
row 116 2002 0 0 3 35 36 7 11 792 828 0 1900
row 116 2003 0 0 3 36 36 6 10 828 864 0 1840
row 117 2001 0 0 0 51 36 0 2 1080 1116 0 940
row 117 2002 0 4 0 52 36 0 2 1116 1152 0 880
row 117 2003 0 0 0 53 36 0 2 1116 1152 0 820
row 118 2001 0 0 2 12 36 11 18 396 432 0 3280
row 118 2002 0 0 2 13 36 11 18 396 432 0 3220
row 118 2003 0 2 0 14 36 9 16 432 468 0 3160
row 119 2001 0 0 0 29 36 5 10 684 720 0 2260
row 119 2002 0 0 0 30 36 5 10 720 756 0 2200
row 119 2003 0 0 3 31 36 8 13 720 756 0 2140
row 120 2001 0 0 1 46 36 2 5 1008 1044 0 1240
row 120 2002 0 0 0 47 36 1 4 1008 1044 0 1180
row 120 2003 0 0 0 48 36 0 2 1044 1080 0 1120
row 121 2001 0 3 0 7 36 11 19 288 324 0 3580
row 121 2002 0 0 2 8 36 12 19 324 360 0 3520
row 121 2003 0 0 2 9 36 12 19 324 360 0 3460
row 122 2001 0 0 0 24 36 6 11 612 648 0 2560
row 122 2002 0 1 0 25 36 6 11 612 648 0 2500
row 122 2003 0 0 0 26 36 6 11 648 684 0 2440
row 123 2001 0 0 1 41 36 3 6 900 936 0 1540
row 123 2002 0 0 1 42 36 3 6 936 972 0 1480
row 123 2003 0 3 0 43 36 2 5 936 972 0 1420
row 124 2001 0 0 0 2 36 12 20 216 252 0 3880
row 124 2002 0 0 0 3 36 12 20 216 252 0 3820
row 124 2003 0 0 2 4 36 13 21 252 288 0 3760
row 125 2001 0 0 3 19 36 11 17 504 540 0 2860
row 125 2002 0 0 0 20 36 7 13 540 576 0 2800
row 125 2003 0 0 0 21 36 7 13 540 576 0 2740
row 126 2001 0 4 0 36 36 3 7 828 864 0 1840
row 126 2002 0 0 1 37 36 4 8 828 864 0 1780
row 126 2003 0 0 1 38 36 4 8 864 900 0 1720
row 127 2001 0 0 0 53 36 0 2 1116 1152 0 820
row 127 2002 0 2 0 54 36 0 2 1152 1188 0 760
row 127 2003 0 0 0 55 36 0 2 1152 1188 0 700
row 128 2001 0 0 3 14 36 12 19 432 468 0 3160
row 128 2002 0 0 3 15 36 12 19 432 468 0 3100
row 128 2003 0 4 0 16 36 8 14 468 504 0 3040
row 129 2001 0 0 0 31 36 5 10 720 756 0 2140
row 129 2002 0 0 0 32 36 4 8 756 792 0 2080
row 129 2003 0 0 1 33 36 5 9 756 792 0 2020
row 130 2001 0 0 2 48 36 2 4 1044 1080 0 1120
row 130 2002 0 0 0 49 36 0 2 1044 1080 0 1060
row 130 2003 0 0 0 50 36 0 2 1080 1116 0 1000
row 131 2001 0 1 0 9 36 10 17 324 360 0 3460
row 131 2002 0 0 3 10 36 13 20 360 396 0 3400
row 131 2003 0 0 3 11 36 13 20 360 396 0 3340
row 132 2001 0 0 0 26 36 6 11 648 684 0 2440
row 132 2002 0 3 0 27 36 6 11 648 684 0 2380
row 132 2003 0 0 0 28 36 5 10 684 720 0 2320
row 133 2001 0 0 2 43 36 4 7 936 972 0 1420
row 133 2002 0 0 2 44 36 3 6 972 1008 0 1360
row 133 2003 0 1 0 45 36 1 4 972 1008 0 1300
row 134 2001 0 0 0 4 36 11 19 252 288 0 3760
row 134 2002 0 0 0 5 36 11 19 252 288 0 3700
row 134 2003 0 0 3 6 36 14 22 288 324 0 3640
row 135 2001 0 0 1 21 36 8 14 540 576 0 2740
row 135 2002 0 0 0 22 36 7 13 576 612 0 2680
row 135 2003 0 0 0 23 36 7 13 576 612 0 2620
row 136 2001 0 2 0 38 36 3 7 864 900 0 1720
row 136 2002 0 0 2 39 36 5 9 864 900 0 1660
row 136 2003 0 0 2 40 36 4 7 900 936 0 1600
row 137 2001 0 0 0 55 36 0 2 1152 1188 0 700
row 137 2002 0 4 0 56 36 0 1 1188 1224 0 640
row 137 2003 0 0 0 1 36 12 20 180 216 0 3940
row 138 2001 0 0 1 16 36 9 15 468 504 0 3040
row 138 2002 0 0 1 17 36 9 15 468 504 0 2980
row 138 2003 0 2 0 18 36 8 14 504 540 0 2920
row 139 2001 0 0 0 33 36 4 8 756 792 0 2020
row 139 2002 0 0 0 34 36 4 8 792 828 0 1960
row 139 2003 0 0 2 35 36 6 10 792 828 0 1900
row 140 2001 0 0 3 50 36 3 5 1080 1116 0 1000
row 140 2002 0 0 0 51 36 0 2 1080 1116 0 940
row 140 2003 0 0 0 52 36 0 2 1116 1152 0 880
row 141 2001 0 3 0 11 36 10 17 360 396 0 3340
row 141 2002 0 0 1 12 36 10 17 396 432 0 3280
row 141 2003 0 0 1 13 36 10 17 396 432 0 3220
row 142 2001 0 0 0 28 36 5 10 684 720 0 2320
row 142 2002 0 1 0 29 36 5 10 684 720 0 2260
row 142 2003 0 0 0 30 36 5 10 720 756 0 2200
row 143 2001 0 0 3 45 36 4 7 972 1008 0 1300
row 143 2002 0 0 3 46 36 4 7 1008 1044 0 1240
row 143 2003 0 3 0 47 36 1 4 1008 1044 0 1180
row 144 2001 0 0 0 6 36 11 19 288 324 0 3640
row 144 2002 0 0 0 7 36 11 19 288 324 0 3580
row 144 2003 0 0 1 8 36 11 18 324 360 0 3520
row 145 2001 0 0 2 23 36 9 15 576 612 0 2620
row 145 2002 0 0 0 24 36 6 11 612 648 0 2560
row 145 2003 0 0 0 25 36 6 11 612 648 0 2500
row 146 2001 0 4 0 40 36 2 5 900 936 0 1600
row 146 2002 0 0 3 41 36 5 8 900 936 0 1540
row 146 2003 0 0 3 42 36 5 8 936 972 0 1480
row 147 2001 0 0 0 1 36 12 20 180 216 0 3940
row 147 2002 0 2 0 2 36 12 20 216 252 0 3880
row 147 2003 0 0 0 3 36 12 20 216 252 0 3820
row 148 2001 0 0 2 18 36 10 16 504 540 0 2920
row 148 2002 0 0 2 19 36 10 16 504 540 0 2860
row 148 2003 0 4 0 20 36 7 13 540 576 0 2800
row 149 2001 0 0 0 35 36 4 8 792 828 0 1900
row 149 2002 0 0 0 36 36 3 7 828 864 0 1840
row 149 2003 0 0 3 37 36 6 10 828 864 0 1780
row 150 2001 0 0 1 52 36 1 3 1116 1152 0 880
row 150 2002 0 0 0 53 36 0 2 1116 1152 0 820
row 150 2003 0 0 0 54 36 0 2 1152 1188 0 760
row 151 2001 0 1 0 13 36 9 16 396 432 0 3220
row 151 2002 0 0 2 14 36 11 18 432 468 0 3160
row 151 2003 0 0 2 15 36 11 18 432 468 0 3100
row 152 2001 0 0 0 30 36 5 10 720 756 0 2200
row 152 2002 0 3 0 31 36 5 10 720 756 0 2140
row 152 2003 0 0 0 32 36 4 8 756 792 0 2080
row 153 2001 0 0 1 47 36 2 5 1008 1044 0 1180
row 153 2002 0 0 1 48 36 1 3 1044 1080 0 1120
row 153 2003 0 1 0 49 36 0 2 1044 1080 0 1060
row 154 2001 0 0 0 8 36 10 17 324 360 0 3520
row 154 2002 0 0 0 9 36 10 17 324 360 0 3460
row 154 2003 0 0 2 10 36 12 19 360 396 0 3400
row 155 2001 0 0 3 25 36 9 14 612 648 0 2500
row 155 2002 0 0 0 26 36 6 11 648 684 0 2440
row 155 2003 0 0 0 27 36 6 11 648 684 0 2380
# ---- Season, play-off and award working tables and their per-mode backups --------------
table STES 1              # season schedule size: 0 short, 1 medium, 2 standard, 3 custom
col YTSS int 8
row 0
table RDHC 10             # the player's ten play-off contenders by rank (-1 none)
col KNRC int 32
col DIRD int 32
row 1 -1
row 2 -1
row 3 -1
row 4 -1
row 5 -1
row 6 -1
row 7 -1
row 8 -1
row 9 -1
row 10 -1
table NIWP 200            # drivers with a pole in the year before: driver, year, series
col DIRD int 32
col RAEY int 32
col SRES int 8
table CIWP 200            # career backup of NIWP
col DIRD int 32
col RAEY int 32
col SRES int 8
table SIWP 200            # season backup of NIWP
col DIRD int 32
col RAEY int 32
col SRES int 8
table FIWP 200            # play-off backup of NIWP
col DIRD int 32
col RAEY int 32
col SRES int 8
table DTWA 64             # yearly award standings: driver, award, standing text, place (0 leader)
col DIRD int 32
col PTWA int 8
col TSWA string 64
col KRWA int 8
table CTWA 64             # career backup of DTWA
col DIRD int 32
col PTWA int 8
col TSWA string 64
col KRWA int 8
table STWA 64             # season backup of DTWA
col DIRD int 32
col PTWA int 8
col TSWA string 64
col KRWA int 8
table FTWA 64             # play-off backup of DTWA
col DIRD int 32
col PTWA int 8
col TSWA string 64
col KRWA int 8
table YKWA 64             # weekly awards: award, driver
col RAWA int 32
col DIRD int 32
table CKWA 64             # career backup of YKWA
col RAWA int 32
col DIRD int 32
table SKWA 64             # season backup of YKWA
col RAWA int 32
col DIRD int 32
table FKWA 64             # play-off backup of YKWA
col RAWA int 32
col DIRD int 32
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
col XOCH float 32
col ZOCH float 32
col XDIR uint 32
col RCPS uint 8
col GCPS uint 8
col BCPS uint 8
col LCSS float 32
col WPPS float 32
col NLBS float 32
col HCRS float 32
col THSS float 32
col GLFS uint 8
col CSFS float 32
col XDSS uint 32
col AYKS int 8
col BYKS int 8
col EBKS uint 16
col EDMF uint 32
col TSGF float 32
col DNGF float 32
col RGOF uint 8
col GGOF uint 8
col BGOF uint 8
col NEGF uint 8
col BTTS uint 16
col OBNB uint 16
col LEST uint 8
col TSNE uint 32
col PSNE uint 32
col DANE float 32
col MIHS uint 8
col MNST string 256
col YFIT uint 8
col ZSRF uint 8
col ROST uint 8
col MNRT string 256
col YTIC string 160
col TATS string 32
col KNBT string 256
col TRQT float 32
col DIRD int 32
col PSMC uint 8
col MTDI uint 16
row 0 0 0 "Oval Park" 0.599997997 0 0 1 1 0 0 0 1 1.0 44 0 0.0 0.0 0 0 0 0 0 3.0 3.0 2.0 6.25 0 120.0 80.0 0 200 190 170 1.0 20.0 40.0 25.0 2.0 0 0.5 0 13 14 0 5 600.0 5000.0 12 14 28 1 0 0 1 71100 81000 250.0 0 "Oval" 0 0 0 "Oval Park Speedway" "Brackwater" "QR" "12 degrees" 15.482 5 0 1
row 1 1 1 "Capital Superspeedway" 2.50763535 0 0 0 1 0 1 0 1 1.0 44 0 0.0 0.0 0 0 0 0 0 3.0 3.0 2.0 6.25 1 220.0 140.0 1 200 190 170 1.0 20.0 40.0 25.0 2.0 0 0.5 1 3 5 0 5 1500.0 12000.0 200 212 228 1 0 0 1 46800 59400 20.0 1 "Capital" 0 0 1 "Capital Superspeedway" "Saltmere" "JQ" "31 degrees" 47.913 6 0 5
row 2 2 2 "Mountain Road" 2.00042248 1 0 0 1 0 0 0 2 1.0 44 0 0.0 0.0 0 0 3 0 0 3.0 3.0 2.0 6.25 2 150.0 100.0 2 200 190 170 1.0 20.0 40.0 25.0 2.0 0 0.5 2 11 12 0 5 0.0 0.0 0 0 0 0 0 0 1 65520 70200 300.0 0 "Mountain" 0 0 2 "Mountain Road Course" "Dunholt" "FV" "4 degrees" 71.338 -1 0 9
index XTRD unique DIRT
table GSQD 32             # expected lap time by physical track and series
col DHPT uint 8
col SRES int 8
col MITP float 32
col DRPS float 32
col LOPR float 32
col LOPV float 32
col LOPL float 32
col LUMR float 32
col LUMV float 32
col LUML float 32
row 0 0 21.7384 0.869534 1.0 0.5 0.0 1.5 1.2 1.0
row 0 1 21.7384 0.869534 1.0 0.5 0.0 1.5 1.2 1.0
row 0 2 21.7384 0.869534 1.0 0.5 0.0 1.5 1.2 1.0
row 0 3 21.7384 0.869534 1.0 0.5 0.0 1.5 1.2 1.0
row 0 4 21.7384 0.869534 1.0 0.5 0.0 1.5 1.2 1.0
row 1 0 48.5199 1.9408 1.0 0.5 0.0 1.5 1.2 1.0
row 1 1 48.5199 1.9408 1.0 0.5 0.0 1.5 1.2 1.0
row 1 2 48.5199 1.9408 1.0 0.5 0.0 1.5 1.2 1.0
row 1 3 48.5199 1.9408 1.0 0.5 0.0 1.5 1.2 1.0
row 1 4 48.5199 1.9408 1.0 0.5 0.0 1.5 1.2 1.0
row 2 0 69.1442 2.76577 1.0 0.5 0.0 1.5 1.2 1.0
row 2 1 69.1442 2.76577 1.0 0.5 0.0 1.5 1.2 1.0
row 2 2 69.1442 2.76577 1.0 0.5 0.0 1.5 1.2 1.0
row 2 3 69.1442 2.76577 1.0 0.5 0.0 1.5 1.2 1.0
row 2 4 69.1442 2.76577 1.0 0.5 0.0 1.5 1.2 1.0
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
row 0 34.1999 37.7999
row 1 142.935 157.981
row 2 114.024 126.027
table RPDS 8              # draft-sharing bonus by race length percent
col NLRS uint 8
col LDMS float 32         # draft level below which no bonus accrues (< 1.0)
col PMDS uint 8           # respect points per bonus
col RCDS float 32         # seconds between bonuses
row 4 0.3 6 4.0
row 8 0.3 6 4.0
row 12 0.3 5 5.0
row 25 0.35 5 5.0
row 50 0.4 4 6.0
row 100 0.4 4 6.0
table LPDS 4              # draft-sharing penalty by difficulty
col FIDS int 8
col PMDS uint 8           # largest respect loss per step
col RCDS float 32         # seconds between steps
col PDDS float 32         # share of the gain taken back on a break
row 0 2 3.0 0.25
row 1 3 2.5 0.5
row 2 4 2.0 0.75
table RWTS 16             # scoring tower model (tk_score.dat entry) by race; a race without a row uses entry 0
col DIAR uint 16
col LDMT uint 32
row 1 0
row 2 0
row 3 0
)DB"
// ---- Victory lane: the figures' team sets, drivers' genders, the stage's track texture.
R"DB(
# ---- Victory lane. STLV: a driver's figure set in a series (chardat.dat 782 + 5 x set; a
# driver without a row wears the generic sets). DNEG: drivers who are not men (1); a driver
# without a row is a man. XTLV: the stage texture of a track (chardat.dat 485 + value).
table STLV 64             # victory-lane figure set by series and driver
col SRES int 8
col DIRD int 32
col TESV int 32
row 0 100 1
row 0 101 2
row 0 102 3
row 0 103 4
row 1 122 1
row 1 109 2
table DNEG 16             # drivers' genders: 1 a woman
col DIRD int 32
col RDNG int 8
table XTLV 16             # victory-lane stage texture by track
col DIRT int 32
col XETV int 32
row 18 0
)DB"
// ---- Music: the soundtracks, their songs and the playlist; the speed zone's own three.
R"DB(
# ---- Music: soundtracks, songs (DIRM: resource in nmusic.dat, 0 the main-menu song), playlist
# (PSGM 1: a song of the game's own soundtracks). The speed zone's tables take resources 18 on.
table KTSM 8              # soundtracks
col IKSM int 32
col NKSM string 256
row 0 "Gridlight Sessions"
row 1 "Apron Static"
table NOSM 32             # songs of the soundtracks
col IKSM int 32
col DISM int 32
col NOSM string 256       # title
col ITRA string 256       # artist
col NTAM string 256       # album
col DIRM int 32
row 0 0 "Green Across the Board" "Marla Quintrell" "Gridlight Sessions" 0
row 0 1 "Lapped Traffic" "The Tyre Wall Choir" "Gridlight Sessions" 1
row 0 2 "Sixteen Degrees of Banking" "Dessa Vorn" "Gridlight Sessions" 2
row 0 3 "Fuel Window" "Orrin Pelloway" "Gridlight Sessions" 3
row 1 0 "Apron Static" "Kettleby Drift" "Apron Static" 4
row 1 1 "Wrecker on the Backstretch" "The Lugnut Parade" "Apron Static" 5
row 1 2 "Caution Flag Waltz" "Ivo Marchetti-Lund" "Apron Static" 6
row 1 3 "Last Set of Stickers" "Pennick Row" "Apron Static" 7
table ALPM 64             # the player's playlist: every song enabled
col IKSM int 32
col DISM int 32
col PSGM int 32
row 0 0 1
row 0 1 1
row 0 2 1
row 0 3 1
row 1 0 1
row 1 1 1
row 1 2 1
row 1 3 1
table SSMM 4              # speed zone: soundtracks
col IKSM int 32
col NKSM string 256
row 0 "Redline Drills"
table GSMM 8              # speed zone: songs (resource 18 + DIRM)
col IKSM int 32
col DISM int 32
col NOSM string 256
col ITRA string 256
col NTAM string 256
col DIRM int 32
row 0 0 "Cone Runner" "Marla Quintrell" "Redline Drills" 0
row 0 1 "Split Time" "Dessa Vorn" "Redline Drills" 1
row 0 2 "Throttle Lift" "Kettleby Drift" "Redline Drills" 2
table PSMM 16             # speed zone: playlist
col IKSM int 32
col DISM int 32
col PSGM int 32
row 0 0 1
row 0 1 1
row 0 2 1
# ---- Career working tables: money, crew, garage, backup drivers, ratings,
# contracts and sponsors of the career in progress (saved directly, 'BATS').
table RAEC 1              # the career's bank: balance, lifetime earnings
col CNLB int 32
col RETL int 32
row 1500000 0
table NIOC 8              # series: team start-up cost, year the player started there
col SRES int 8
col TSCS int 32
col TSRY int 16
row 0 5000000 0
row 1 2000000 0
row 2 1000000 0
row 3 400000 0
row 4 250000 0
table CCMT 4              # crew chief star level by series
col SRES int 8
col SCMT int 8
row 0 0
row 1 0
row 2 0
row 3 0
table SCMT 1              # pit crew star levels: skill, speed
col KSCP int 8
col PSCP int 8
row 0 0
table SCAC 8              # the team's car stats by series: engine, aerodynamics, suspension (50-100)
col SRES int 8
col ESCC int 32
col ASCC int 32
col SSCC int 32
row 0 50 50 50
row 1 50 50 50
row 2 50 50 50
row 3 50 50 50
row 4 50 50 50
table DHAC 16             # backup drivers: driver, series hired for (-1 none), last race, place, earnings
col DIRD int 32
col SRES int 8
col DIAR int 32
col SOPE int 32
col NRAE int 32
row 130 -1 -1 -1 0
row 141 -1 -1 -1 0
row 200 -1 -1 -1 0
row 212 -1 -1 -1 0
row 230 -1 -1 -1 0
row 243 -1 -1 -1 0
row 260 -1 -1 -1 0
row 271 -1 -1 -1 0
table RLPC 1              # the career player's ratings: prestige, fan support, hero-versus-villain
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 0 0
table HCRM 32             # merchandise catalogue: series, kind, lowest and highest price, price step,
                          # adjustment, buyers in percent
col SRES int 8
col PTRM int 8
col PNIM int 32
col PXAM int 32
col CNIP int 32
col JDAP int 32
col STCP int 8
row 0 0 15 40 1 0 4
row 0 1 3 10 1 0 6
row 0 2 10 30 1 0 5
row 0 3 5 20 1 -1 3
row 0 4 20 80 5 2 2
row 0 5 8 25 1 0 1
row 1 0 15 40 1 0 4
row 1 1 3 10 1 0 6
row 1 2 10 30 1 0 5
row 1 3 5 20 1 -1 3
row 1 4 20 80 5 2 2
row 1 5 8 25 1 0 1
row 2 0 15 40 1 0 4
row 2 1 3 10 1 0 6
row 2 2 10 30 1 0 5
row 2 3 5 20 1 -1 3
row 2 4 20 80 5 2 2
row 2 5 8 25 1 0 1
row 3 0 15 40 1 0 4
row 3 1 3 10 1 0 6
row 3 2 10 30 1 0 5
row 3 3 5 20 1 -1 3
row 3 4 20 80 5 2 2
row 4 0 15 40 1 0 4
row 4 1 3 10 1 0 6
row 4 2 10 30 1 0 5
row 4 3 5 20 1 -1 3
table SCRM 32             # the player's merchandise: series, kind, price, last quantity, amount, optimum
col SRES int 8
col PTRM int 8
col IRPC int 32
col UQSP int 32
col MASP int 32
col POSM int 32
row 0 0 15 0 0 0
row 0 1 3 0 0 0
row 0 2 10 0 0 0
row 0 3 5 0 0 0
row 0 4 20 0 0 0
row 0 5 8 0 0 0
row 1 0 15 0 0 0
row 1 1 3 0 0 0
row 1 2 10 0 0 0
row 1 3 5 0 0 0
row 1 4 20 0 0 0
row 1 5 8 0 0 0
row 2 0 15 0 0 0
row 2 1 3 0 0 0
row 2 2 10 0 0 0
row 2 3 5 0 0 0
row 2 4 20 0 0 0
row 2 5 8 0 0 0
row 3 0 15 0 0 0
row 3 1 3 0 0 0
row 3 2 10 0 0 0
row 3 3 5 0 0 0
row 3 4 20 0 0 0
row 4 0 15 0 0 0
row 4 1 3 0 0 0
row 4 2 10 0 0 0
row 4 3 5 0 0 0
table SMEM 5              # the most a race's merchandise can take, by series
col SRES int 8
col SXAM int 32
row 0 2000000
row 1 800000
row 2 400000
row 3 150000
row 4 250000
table GMSM 8              # merchandise advice by how far the optimum lies above the price
col FOSM int 8
col 1ASM string 256
col 2ASM string 256
col 3ASM string 256
row -3 "Your price" "is far" "too high."
row -2 "Your price" "is" "too high."
row -1 "Your price" "is a little" "high."
row 0 "Your price" "is" "about right."
row 1 "Your price" "is a little" "low."
row 2 "Your price" "is" "too low."
row 3 "Your price" "is far" "too low."
table FDRR 48             # retirement chance of a driver by how many places he ranks behind the player
col FIDR int 32
col CHCR float 32
row 1 0.02
row 2 0.02
row 3 0.02
row 4 0.02
row 5 0.02
row 6 0.05
row 7 0.05
row 8 0.05
row 9 0.05
row 10 0.05
row 11 0.10
row 12 0.10
row 13 0.10
row 14 0.10
row 15 0.10
row 16 0.10
row 17 0.10
row 18 0.10
row 19 0.10
row 20 0.10
row 21 0.20
row 22 0.20
row 23 0.20
row 24 0.20
row 25 0.20
row 26 0.20
row 27 0.20
row 28 0.20
row 29 0.20
row 30 0.20
row 31 0.20
row 32 0.20
row 33 0.20
row 34 0.20
row 35 0.20
row 36 0.20
row 37 0.20
row 38 0.20
row 39 0.20
row 40 0.20
row 41 0.20
row 42 0.20
table DSFR 24             # retirement chance by how far his fans fall short of the player's (percent, in fives)
col FDSF int 32
col CHCR float 32
row 5 0.01
row 10 0.03
row 15 0.04
row 20 0.06
row 25 0.07
row 30 0.08
row 35 0.10
row 40 0.11
row 45 0.13
row 50 0.15
row 55 0.16
row 60 0.17
row 65 0.19
row 70 0.21
row 75 0.22
row 80 0.23
row 85 0.25
row 90 0.27
row 95 0.28
row 100 0.29
row 105 0.30
table RHCC 8              # charity events: id, race, prestige needed, offered, booked, bonus, style points
col DIHC int 32
col DIAR int 32
col RPPM int 32
col DRFO uint 8
col DNTA uint 8
col NBTR int 32
col TPTS int 32
row 4 113 200 0 0 40 200
row 3 112 500 0 0 60 300
row 2 111 1000 0 0 80 400
row 1 110 2000 0 0 100 500
table RDSC 16             # showdowns: id, race, challenger's car, player's car, series, offered,
                          # kind (0 popularity, 1 grudge), fans needed, reward card, style points
col DHSC int 32
col DIAR int 32
col DICC int 32
col DICP int 32
col SRES int 8
col DRFO uint 8
col SRHS int 8
col SAFC int 32
col NDRC int 32
col TPTS int 32
row 1 114 33 255 4 0 0 20000 0 3000
row 2 115 34 255 4 0 0 60000 0 3000
row 3 116 35 255 4 0 1 0 0 3000
row 4 117 34 255 4 0 1 0 0 3000
table MPLH 48             # help tips: tip, text, sent, speech id
col IPLH int 32
col DIXT int 32
col NWHS uint 8
col ISMA int 16
row 8 8 0 158
row 11 11 0 161
row 12 12 0 162
row 13 13 0 163
row 14 14 0 164
row 15 15 0 165
row 16 16 0 166
row 17 17 0 167
row 18 18 0 168
row 19 19 0 169
row 20 20 0 170
row 21 21 0 171
row 22 22 0 172
row 23 23 0 173
row 24 24 0 174
row 25 25 0 175
row 26 26 0 176
row 27 27 0 177
row 28 28 0 178
row 29 29 0 179
row 30 30 0 180
row 31 31 0 181
row 32 32 0 182
row 33 33 0 183
row 34 34 0 184
row 35 35 0 185
row 36 36 0 186
row 37 37 0 187
row 38 38 0 188
row 39 39 0 189
row 40 40 0 190
row 41 41 0 191
row 42 42 0 192
row 43 43 0 193
table TXTM 48             # message texts: text, body, subject
col DIXT int 32
col TXET string 2048
col XTMS string 256
row 8 "Every race weekend counts toward your standing. Practice, qualify well and bring the car home." "Race Weekends"
row 11 "Your first race is in the books. Check your phone after every race for news from the team." "Welcome Aboard"
row 12 "Fans notice how you race. Clean racing makes you a hero, rough racing a villain." "Your Reputation"
row 13 "The fans are starting to love your clean driving. Keep it up to become a hero." "Hero Rising"
row 14 "Every pass and every bump changes how the fans see you." "Hero or Villain"
row 15 "Once you have saved enough money you can found a team of your own in any series." "Own Your Team"
row 16 "I will call you whenever there is news about contracts, sponsors and races." "Your Agent"
row 17 "Your rough driving is making you a villain in the eyes of the fans." "Villain Rising"
row 18 "Your prestige has reached level one. Better contracts are within reach." "Prestige Level One"
row 19 "Your prestige has reached level two. Teams in higher series are watching." "Prestige Level Two"
row 20 "Your prestige has reached the top level. Every team wants you now." "Prestige Level Three"
row 21 "Half the year is gone and your prestige is still low. Finish races near the front." "Build Your Prestige"
row 22 "Your prestige is growing slowly. Aim for top finishes to catch the big teams' eyes." "Keep Climbing"
row 23 "More than fifty thousand fans now follow your career." "Growing Fan Base"
row 24 "Over three hundred fifty thousand fans cheer for you every weekend." "Popular Driver"
row 25 "Nearly a million fans follow you. Merchandise sells like never before." "Superstar"
row 26 "The year is nearly over and your fan base is small. Good finishes bring fans." "Win Over the Fans"
row 27 "Your fan base has not grown much this year. Winning races brings new fans." "More Fans Needed"
row 28 "The fans see you as a hero. Keep racing clean." "Hero Level One"
row 29 "You are a true fan favourite now." "Hero Level Two"
row 30 "You are the most loved driver in the garage." "Hero Level Three"
row 31 "The fans have started booing you. Some drivers hold a grudge." "Villain Level One"
row 32 "Your rough racing has made you a true villain." "Villain Level Two"
row 33 "You are the most feared driver on the track." "Villain Level Three"
row 34 "A new year begins. Check your contracts and sponsors before the first race." "A New Year"
row 35 "You have enough money to found a team in the lowest series." "Money in the Bank"
row 36 "Your balance is below zero. Cut your costs or find a better sponsor." "In the Red"
row 37 "You have raced in a higher series. The competition only gets tougher from here." "A Step Up"
row 38 "Your first win in the series. The teams will take notice." "First Win"
row 39 "Your first win at this level. Savor it." "Victory Lane"
row 40 "You have won the championship. Bigger series are calling." "Champion"
row 41 "Another championship. You are one step from the top series." "Title Winner"
row 42 "You are the champion of the top series. There is nothing left to prove." "Top Series Champion"
row 43 "Signing autographs keeps the fans happy. Turning them down costs you fans." "Autographs"
row 44 "You have many unread messages waiting on your phone." "Unread Messages"
table GSMA 60             # the agent's inbox: id, week, day, type, subtype, speech, answer status, five parameters
col DIMA uint 16
col KEEW uint 8
col YYAD uint 8
col YTMA uint 8
col TSMA uint 8
col ISMA uint 16
col TSRA int 8
col 1PMA float 32
col 2PMA float 32
col 3PMA float 32
col 4PMA float 32
col 5PMA float 32
table SHMC 256            # merchandise sold under a contract: contract, year, kind, quantity, profit
col ITNC int 32
col RAEY int 32
col PTRM int 8
col NAUQ int 32
col TFRP int 32
table OTNC 64             # open contract offers: contract, offered prestige
col ITNC int 32
col SERP int 8
row 1 40
table TNCC 8              # the current contract by series (-1 none) and its prestige
col SRES int 8
col ITNC int 32
col SRPC int 8
row 0 -1 -1
row 1 -1 -1
row 2 -1 -1
row 3 -1 -1
row 4 -1 -1
table HTNC 128            # contract history by year: series, contract, prestige, earnings, races, wins, top 5, top 10
col RAEY int 32
col SRES int 8
col ITNC int 32
col SERP int 8
col NRAE int 32
col CARN int 32
col NIWN int 32
col FTMN int 32
col TTMN int 32
table RCPS 8              # the player's racing team's sponsor map by series and its prestige
col SRES int 8
col DIPS int 32
col SERP int 32
row 0 -1 50
row 1 -2 50
row 2 -3 50
row 3 -4 50
row 4 0 50
table FOPS 24             # open sponsor offers: series, map, offered prestige
col SRES int 8
col DIMS int 32
col PPSC int 8
table THPS 128            # sponsor history: series, year signed, map, prestige, earnings
col SRES int 8
col NGSY int 32
col DIPS int 32
col PPSC int 8
col NRAE int 32
# ---- Career tables: written by dbbuild --career-tables; regenerate, do not edit.
table ULSP 8              # career rating modifier by series
col SRES int 8
col DOMP float 32
row 0 1.0
row 1 0.8
row 2 0.6
row 3 0.4
row 4 0.5
table ULRP 44             # prestige points by race finishing place (43: did not start)
col SOPE uint 8
col OPRP int 32
row 0 260
row 1 254
row 2 248
row 3 242
row 4 236
row 5 230
row 6 224
row 7 218
row 8 212
row 9 206
row 10 200
row 11 194
row 12 188
row 13 182
row 14 176
row 15 170
row 16 164
row 17 158
row 18 152
row 19 146
row 20 140
row 21 134
row 22 128
row 23 122
row 24 116
row 25 110
row 26 104
row 27 98
row 28 92
row 29 86
row 30 80
row 31 74
row 32 68
row 33 62
row 34 56
row 35 50
row 36 44
row 37 38
row 38 32
row 39 26
row 40 20
row 41 14
row 42 8
row 43 2
table LRSF 44             # fan points by race finishing place
col SOPE uint 8
col OPSF int 32
row 0 5000
row 1 4890
row 2 4780
row 3 4670
row 4 4560
row 5 4450
row 6 4340
row 7 4230
row 8 4120
row 9 4010
row 10 3900
row 11 3790
row 12 3680
row 13 3570
row 14 3460
row 15 3350
row 16 3240
row 17 3130
row 18 3020
row 19 2910
row 20 2800
row 21 2690
row 22 2580
row 23 2470
row 24 2360
row 25 2250
row 26 2140
row 27 2030
row 28 1920
row 29 1810
row 30 1700
row 31 1590
row 32 1480
row 33 1370
row 34 1260
row 35 1150
row 36 1040
row 37 930
row 38 820
row 39 710
row 40 600
row 41 490
row 42 380
row 43 270
table ULQP 44             # prestige points by qualifying place
col SOPE uint 8
col OPRP int 32
row 0 60
row 1 59
row 2 58
row 3 57
row 4 56
row 5 55
row 6 54
row 7 53
row 8 52
row 9 51
row 10 50
row 11 49
row 12 48
row 13 47
row 14 46
row 15 45
row 16 44
row 17 43
row 18 42
row 19 41
row 20 40
row 21 39
row 22 38
row 23 37
row 24 36
row 25 35
row 26 34
row 27 33
row 28 32
row 29 31
row 30 30
row 31 29
row 32 28
row 33 27
row 34 26
row 35 25
row 36 24
row 37 23
row 38 22
row 39 21
row 40 20
row 41 19
row 42 18
row 43 17
table ULLP 4              # prestige levels and the prestige each needs
col LUGC int 8
col OPRP int 32
row 0 0
row 1 2500
row 2 10000
row 3 30000
table PCCC 44             # crew chief star prices by level and series
col PSCC int 32
col LSCC int 8
col SRES int 8
row 40000 0 0
row 80000 1 0
row 120000 2 0
row 160000 3 0
row 200000 4 0
row 240000 5 0
row 280000 6 0
row 320000 7 0
row 360000 8 0
row 400000 9 0
row 440000 10 0
row 20000 0 1
row 40000 1 1
row 60000 2 1
row 80000 3 1
row 100000 4 1
row 120000 5 1
row 140000 6 1
row 160000 7 1
row 180000 8 1
row 200000 9 1
row 220000 10 1
row 12000 0 2
row 24000 1 2
row 36000 2 2
row 48000 3 2
row 60000 4 2
row 72000 5 2
row 84000 6 2
row 96000 7 2
row 108000 8 2
row 120000 9 2
row 132000 10 2
row 6000 0 3
row 12000 1 3
row 18000 2 3
row 24000 3 3
row 30000 4 3
row 36000 5 3
row 42000 6 3
row 48000 7 3
row 54000 8 3
row 60000 9 3
row 66000 10 3
table PSCC 11             # pit crew star prices by level
col PSCC int 32
col LSCC int 8
row 15000 0
row 30000 1
row 45000 2
row 60000 3
row 75000 4
row 90000 5
row 105000 6
row 120000 7
row 135000 8
row 150000 9
row 165000 10
table SLCC 11             # salaries per race by level: crew chief, pit crew
col LSCC int 8
col SBMT int 32
col SPMT int 32
row 0 2000 1500
row 1 2800 2100
row 2 3600 2700
row 3 4400 3300
row 4 5200 3900
row 5 6000 4500
row 6 6800 5100
row 7 7600 5700
row 8 8400 6300
row 9 9200 6900
row 10 10000 7500
table LSCC 32             # car-star tiers by series: tier, prestige level needed, price
col SRES int 8
col LTSC int 8
col LVLP int 8
col IPSC int 32
row 0 1 0 60000
row 0 2 0 120000
row 0 3 1 180000
row 0 4 2 240000
row 0 5 3 300000
row 1 1 0 30000
row 1 2 0 60000
row 1 3 1 90000
row 1 4 2 120000
row 1 5 3 150000
row 2 1 0 15000
row 2 2 0 30000
row 2 3 1 45000
row 2 4 2 60000
row 2 5 3 75000
row 3 1 0 8000
row 3 2 0 16000
row 3 3 1 24000
row 3 4 2 32000
row 3 5 3 40000
row 4 1 0 8000
row 4 2 0 16000
row 4 3 1 24000
row 4 4 2 32000
row 4 5 3 40000
table TTAC 96             # car attribute values at stat 50 and 100 by attribute and series
col FEUC int 8
col GPUC int 8
col RTAC int 8
col SRES int 8
row 0 50 0 0
row 20 100 0 0
row 0 50 1 0
row 15 100 1 0
row 0 50 2 0
row 20 100 2 0
row 0 50 3 0
row 10 100 3 0
row 0 50 4 0
row 0 100 4 0
row 0 50 5 0
row 15 100 5 0
row 0 50 6 0
row 12 100 6 0
row 0 50 7 0
row 10 100 7 0
row 0 50 0 1
row 20 100 0 1
row 0 50 1 1
row 15 100 1 1
row 0 50 2 1
row 20 100 2 1
row 0 50 3 1
row 10 100 3 1
row 0 50 4 1
row 0 100 4 1
row 0 50 5 1
row 15 100 5 1
row 0 50 6 1
row 12 100 6 1
row 0 50 7 1
row 10 100 7 1
row 0 50 0 2
row 20 100 0 2
row 0 50 1 2
row 15 100 1 2
row 0 50 2 2
row 20 100 2 2
row 0 50 3 2
row 10 100 3 2
row 0 50 4 2
row 0 100 4 2
row 0 50 5 2
row 15 100 5 2
row 0 50 6 2
row 12 100 6 2
row 0 50 7 2
row 10 100 7 2
row 0 50 0 3
row 20 100 0 3
row 0 50 1 3
row 15 100 1 3
row 0 50 2 3
row 20 100 2 3
row 0 50 3 3
row 10 100 3 3
row 0 50 4 3
row 0 100 4 3
row 0 50 5 3
row 15 100 5 3
row 0 50 6 3
row 12 100 6 3
row 0 50 7 3
row 10 100 7 3
row 0 50 0 4
row 20 100 0 4
row 0 50 1 4
row 15 100 1 4
row 0 50 2 4
row 20 100 2 4
row 0 50 3 4
row 10 100 3 4
row 0 50 4 4
row 0 100 4 4
row 0 50 5 4
row 15 100 5 4
row 0 50 6 4
row 12 100 6 4
row 0 50 7 4
row 10 100 7 4
table STNC 48             # contracts: id, series, kind (1 team car, 0 sponsor map), car or map,
                          # base prestige, player prestige needed, testing scenario, offered, locked, pay
col ITNC int 32
col SRES int 8
col PTRS int 8
col DIRS int 32
col SRPC int 8
col RPLP int 32
col INSS int 32
col DRFO uint 8
col KCOL uint 8
col RLAS int 32
row 1 3 1 116 40 0 -1 1 0 4000
row 2 3 0 98 48 300 -1 0 0 4000
row 3 3 1 118 57 700 -1 0 0 4000
row 4 3 0 112 65 1200 -1 0 0 4000
row 5 3 1 120 74 2000 -1 0 0 4000
row 6 3 0 96 82 3000 -1 0 0 4000
row 7 3 1 122 91 4500 -1 0 0 4000
row 8 3 0 110 100 6000 -1 0 0 4000
row 11 2 1 86 40 5000 -1 0 0 9000
row 12 2 0 68 48 5300 -1 0 0 9000
row 13 2 1 88 57 5700 -1 0 0 9000
row 14 2 0 82 65 6200 4 0 0 9000
row 15 2 1 90 74 7000 -1 0 0 9000
row 16 2 0 66 82 8000 -1 0 0 9000
row 17 2 1 92 91 9500 -1 0 0 9000
row 18 2 0 80 100 11000 -1 0 0 9000
row 21 1 1 56 40 12000 -1 0 0 18000
row 22 1 0 38 48 12300 -1 0 0 18000
row 23 1 1 58 57 12700 -1 0 0 18000
row 24 1 0 52 65 13200 -1 0 0 18000
row 25 1 1 60 74 14000 -1 0 0 18000
row 26 1 0 36 82 15000 -1 0 0 18000
row 27 1 1 62 91 16500 -1 0 0 18000
row 28 1 0 50 100 18000 -1 0 0 18000
row 31 0 1 10 40 25000 -1 0 0 40000
row 32 0 0 8 48 25300 -1 0 0 40000
row 33 0 1 12 57 25700 -1 0 0 40000
row 34 0 0 22 65 26200 -1 0 0 40000
row 35 0 1 14 74 27000 -1 0 0 40000
row 36 0 0 6 82 28000 -1 0 0 40000
row 37 0 1 16 91 29500 -1 0 0 40000
row 38 0 0 20 100 31000 -1 0 0 40000
row 41 4 1 146 40 8000 -1 0 0 6000
row 42 4 0 128 60 8300 -1 0 0 6000
row 43 4 1 148 80 8700 -1 0 0 6000
row 44 4 0 142 100 9200 -1 0 0 6000
table NIPS 64             # sponsors: speech id (190 none), name, logo (item of the sponsor logos)
col DIPS int 32
col DISS int 16
col MANS string 256
col GLPS int 32
row 1 601 "Brindle Lubricants" 1
row 2 190 "Quorrow Lubricants" 2
row 3 603 "Halvek Lubricants" 3
row 4 604 "Ostrel Lubricants" 4
row 5 605 "Pellwyn Lubricants" 5
row 6 606 "Marrox Lubricants" 6
row 7 190 "Tuvane Lubricants" 7
row 8 608 "Zelcor Lubricants" 8
row 9 609 "Brindle Foods" 9
row 10 610 "Quorrow Foods" 10
row 11 190 "Halvek Foods" 11
row 12 190 "Ostrel Foods" 12
row 13 190 "Pellwyn Foods" 13
row 14 190 "Marrox Foods" 14
row 15 190 "Tuvane Foods" 15
row 16 190 "Zelcor Foods" 16
row 17 190 "Brindle Freight" 17
row 18 190 "Quorrow Freight" 18
row 19 190 "Halvek Freight" 19
row 20 190 "Ostrel Freight" 20
row 21 190 "Pellwyn Freight" 21
row 22 190 "Marrox Freight" 22
row 23 190 "Tuvane Freight" 23
row 24 190 "Zelcor Freight" 24
row 25 190 "Brindle Sodas" 25
row 26 190 "Quorrow Sodas" 26
row 27 190 "Halvek Sodas" 27
row 28 190 "Ostrel Sodas" 28
row 29 190 "Pellwyn Sodas" 29
row 30 190 "Marrox Sodas" 30
row 31 190 "Tuvane Sodas" 31
row 32 190 "Zelcor Sodas" 32
row 33 190 "Brindle Tools" 33
row 34 190 "Quorrow Tools" 34
row 35 190 "Halvek Tools" 35
row 36 190 "Ostrel Tools" 36
row 37 190 "Pellwyn Tools" 37
row 38 190 "Marrox Tools" 38
row 39 190 "Tuvane Tools" 39
row 40 190 "Zelcor Tools" 40
table PMPS 160            # sponsor maps: map, series, group, paint scheme, base prestige, available
col DIMS int 32
col SRES int 8
col DIGS int 32
col DIHS int 32
col PPSC int 8
col AVAI uint 8
row -1 0 -1 -1 50 0
row 1 0 1 1 50 1
row 2 0 2 2 52 1
row 3 0 3 3 53 1
row 4 0 4 4 56 1
row 5 0 5 5 57 1
row 6 0 6 6 59 1
row 7 0 7 7 60 1
row 8 0 8 8 62 1
row 9 0 9 9 63 1
row 10 0 10 10 66 1
row 11 0 11 11 67 1
row 12 0 12 12 69 1
row 13 0 13 13 70 1
row 14 0 14 14 72 1
row 15 0 15 15 73 1
row 16 0 16 16 76 1
row 17 0 17 17 77 1
row 18 0 18 18 79 1
row 19 0 19 19 80 1
row 20 0 20 20 82 1
row 21 0 21 21 83 1
row 22 0 22 22 86 1
row 23 0 23 23 87 1
row 24 0 24 24 89 1
row 25 0 25 25 90 1
row 26 0 26 26 92 1
row 27 0 27 27 93 1
row 28 0 28 28 96 1
row 29 0 29 29 97 1
row 30 0 30 30 99 1
row -2 1 -2 -2 50 0
row 31 1 31 31 50 1
row 32 1 32 32 52 1
row 33 1 33 33 53 1
row 34 1 34 34 56 1
row 35 1 35 35 57 1
row 36 1 36 36 59 1
row 37 1 37 37 60 1
row 38 1 38 38 62 1
row 39 1 39 39 63 1
row 40 1 40 40 66 1
row 41 1 41 41 67 1
row 42 1 42 42 69 1
row 43 1 43 43 70 1
row 44 1 44 44 72 1
row 45 1 45 45 73 1
row 46 1 46 46 76 1
row 47 1 47 47 77 1
row 48 1 48 48 79 1
row 49 1 49 49 80 1
row 50 1 50 50 82 1
row 51 1 51 51 83 1
row 52 1 52 52 86 1
row 53 1 53 53 87 1
row 54 1 54 54 89 1
row 55 1 55 55 90 1
row 56 1 56 56 92 1
row 57 1 57 57 93 1
row 58 1 58 58 96 1
row 59 1 59 59 97 1
row 60 1 60 60 99 1
row -3 2 -3 -3 50 0
row 61 2 61 61 50 1
row 62 2 62 62 52 1
row 63 2 63 63 53 1
row 64 2 64 64 56 1
row 65 2 65 65 57 1
row 66 2 66 66 59 1
row 67 2 67 67 60 1
row 68 2 68 68 62 1
row 69 2 69 69 63 1
row 70 2 70 70 66 1
row 71 2 71 71 67 1
row 72 2 72 72 69 1
row 73 2 73 73 70 1
row 74 2 74 74 72 1
row 75 2 75 75 73 1
row 76 2 76 76 76 1
row 77 2 77 77 77 1
row 78 2 78 78 79 1
row 79 2 79 79 80 1
row 80 2 80 80 82 1
row 81 2 81 81 83 1
row 82 2 82 82 86 1
row 83 2 83 83 87 1
row 84 2 84 84 89 1
row 85 2 85 85 90 1
row 86 2 86 86 92 1
row 87 2 87 87 93 1
row 88 2 88 88 96 1
row 89 2 89 89 97 1
row 90 2 90 90 99 1
row -4 3 -4 -4 50 0
row 91 3 91 91 50 1
row 92 3 92 92 52 1
row 93 3 93 93 53 1
row 94 3 94 94 56 1
row 95 3 95 95 57 1
row 96 3 96 96 59 1
row 97 3 97 97 60 1
row 98 3 98 98 62 1
row 99 3 99 99 63 1
row 100 3 100 100 66 1
row 101 3 101 101 67 1
row 102 3 102 102 69 1
row 103 3 103 103 70 1
row 104 3 104 104 72 1
row 105 3 105 105 73 1
row 106 3 106 106 76 1
row 107 3 107 107 77 1
row 108 3 108 108 79 1
row 109 3 109 109 80 1
row 110 3 110 110 82 1
row 111 3 111 111 83 1
row 112 3 112 112 86 1
row 113 3 113 113 87 1
row 114 3 114 114 89 1
row 115 3 115 115 90 1
row 116 3 116 116 92 1
row 117 3 117 117 93 1
row 118 3 118 118 96 1
row 119 3 119 119 97 1
row 120 3 120 120 99 1
row 0 4 0 0 50 0
row 121 4 121 121 50 1
row 122 4 122 122 52 1
row 123 4 123 123 53 1
row 124 4 124 124 56 1
row 125 4 125 125 57 1
row 126 4 126 126 59 1
row 127 4 127 127 60 1
row 128 4 128 128 62 1
row 129 4 129 129 63 1
row 130 4 130 130 66 1
row 131 4 131 131 67 1
row 132 4 132 132 69 1
row 133 4 133 133 70 1
row 134 4 134 134 72 1
row 135 4 135 135 73 1
row 136 4 136 136 76 1
row 137 4 137 137 77 1
row 138 4 138 138 79 1
row 139 4 139 139 80 1
row 140 4 140 140 82 1
row 141 4 141 141 83 1
row 142 4 142 142 86 1
row 143 4 143 143 87 1
row 144 4 144 144 89 1
row 145 4 145 145 90 1
row 146 4 146 146 92 1
row 147 4 147 147 93 1
row 148 4 148 148 96 1
row 149 4 149 149 97 1
row 150 4 150 150 99 1
table RGPS 160            # sponsor groups: primary and four associate sponsors
col DIGS int 32
col OPSP int 32
col OPSS int 32
col OPSA int 32
col OPST int 32
col OPSD int 32
row -1 0 0 0 0 0
row 1 1 8 14 20 30
row 2 2 9 15 21 31
row 3 3 10 16 22 32
row 4 4 11 17 23 33
row 5 5 12 18 24 34
row 6 6 13 19 25 35
row 7 7 14 20 26 36
row 8 8 15 21 27 37
row 9 9 16 22 28 38
row 10 10 17 23 29 39
row 11 11 18 24 30 40
row 12 12 19 25 31 1
row 13 13 20 26 32 2
row 14 14 21 27 33 3
row 15 15 22 28 34 4
row 16 16 23 29 35 5
row 17 17 24 30 36 6
row 18 18 25 31 37 7
row 19 19 26 32 38 8
row 20 20 27 33 39 9
row 21 21 28 34 40 10
row 22 22 29 35 1 11
row 23 23 30 36 2 12
row 24 24 31 37 3 13
row 25 25 32 38 4 14
row 26 26 33 39 5 15
row 27 27 34 40 6 16
row 28 28 35 1 7 17
row 29 29 36 2 8 18
row 30 30 37 3 9 19
row -2 0 0 0 0 0
row 31 31 38 4 10 20
row 32 32 39 5 11 21
row 33 33 40 6 12 22
row 34 34 1 7 13 23
row 35 35 2 8 14 24
row 36 36 3 9 15 25
row 37 37 4 10 16 26
row 38 38 5 11 17 27
row 39 39 6 12 18 28
row 40 40 7 13 19 29
row 41 1 8 14 20 30
row 42 2 9 15 21 31
row 43 3 10 16 22 32
row 44 4 11 17 23 33
row 45 5 12 18 24 34
row 46 6 13 19 25 35
row 47 7 14 20 26 36
row 48 8 15 21 27 37
row 49 9 16 22 28 38
row 50 10 17 23 29 39
row 51 11 18 24 30 40
row 52 12 19 25 31 1
row 53 13 20 26 32 2
row 54 14 21 27 33 3
row 55 15 22 28 34 4
row 56 16 23 29 35 5
row 57 17 24 30 36 6
row 58 18 25 31 37 7
row 59 19 26 32 38 8
row 60 20 27 33 39 9
row -3 0 0 0 0 0
row 61 21 28 34 40 10
row 62 22 29 35 1 11
row 63 23 30 36 2 12
row 64 24 31 37 3 13
row 65 25 32 38 4 14
row 66 26 33 39 5 15
row 67 27 34 40 6 16
row 68 28 35 1 7 17
row 69 29 36 2 8 18
row 70 30 37 3 9 19
row 71 31 38 4 10 20
row 72 32 39 5 11 21
row 73 33 40 6 12 22
row 74 34 1 7 13 23
row 75 35 2 8 14 24
row 76 36 3 9 15 25
row 77 37 4 10 16 26
row 78 38 5 11 17 27
row 79 39 6 12 18 28
row 80 40 7 13 19 29
row 81 1 8 14 20 30
row 82 2 9 15 21 31
row 83 3 10 16 22 32
row 84 4 11 17 23 33
row 85 5 12 18 24 34
row 86 6 13 19 25 35
row 87 7 14 20 26 36
row 88 8 15 21 27 37
row 89 9 16 22 28 38
row 90 10 17 23 29 39
row -4 0 0 0 0 0
row 91 11 18 24 30 40
row 92 12 19 25 31 1
row 93 13 20 26 32 2
row 94 14 21 27 33 3
row 95 15 22 28 34 4
row 96 16 23 29 35 5
row 97 17 24 30 36 6
row 98 18 25 31 37 7
row 99 19 26 32 38 8
row 100 20 27 33 39 9
row 101 21 28 34 40 10
row 102 22 29 35 1 11
row 103 23 30 36 2 12
row 104 24 31 37 3 13
row 105 25 32 38 4 14
row 106 26 33 39 5 15
row 107 27 34 40 6 16
row 108 28 35 1 7 17
row 109 29 36 2 8 18
row 110 30 37 3 9 19
row 111 31 38 4 10 20
row 112 32 39 5 11 21
row 113 33 40 6 12 22
row 114 34 1 7 13 23
row 115 35 2 8 14 24
row 116 36 3 9 15 25
row 117 37 4 10 16 26
row 118 38 5 11 17 27
row 119 39 6 12 18 28
row 120 40 7 13 19 29
row 0 0 0 0 0 0
row 121 1 8 14 20 30
row 122 2 9 15 21 31
row 123 3 10 16 22 32
row 124 4 11 17 23 33
row 125 5 12 18 24 34
row 126 6 13 19 25 35
row 127 7 14 20 26 36
row 128 8 15 21 27 37
row 129 9 16 22 28 38
row 130 10 17 23 29 39
row 131 11 18 24 30 40
row 132 12 19 25 31 1
row 133 13 20 26 32 2
row 134 14 21 27 33 3
row 135 15 22 28 34 4
row 136 16 23 29 35 5
row 137 17 24 30 36 6
row 138 18 25 31 37 7
row 139 19 26 32 38 8
row 140 20 27 33 39 9
row 141 21 28 34 40 10
row 142 22 29 35 1 11
row 143 23 30 36 2 12
row 144 24 31 37 3 13
row 145 25 32 38 4 14
row 146 26 33 39 5 15
row 147 27 34 40 6 16
row 148 28 35 1 7 17
row 149 29 36 2 8 18
row 150 30 37 3 9 19
table CSPS 160            # paint schemes: scheme, body, model, number text, number, style, trim,
                          # nine colour ids
col DIHS int 32
col MHCS int 8
col LDMC int 8
col DMNC string 32
col MUNC int 16
col YTSN int 8
col CITS int 8
col 1XIS uint 8
col 2XIS uint 8
col 3XIS uint 8
col 4XIS uint 8
col 5XIS uint 8
col 1XIN uint 8
col 2XIN uint 8
col 1XIR uint 8
col 2XIR uint 8
row -1 0 0 "77" 77 0 0 0 15 0 15 0 15 0 15 0
row 1 0 0 "2" 2 0 0 0 3 6 9 12 15 2 5 8
row 2 1 0 "5" 5 1 1 5 8 11 14 1 4 7 10 13
row 3 2 0 "8" 8 2 2 10 13 0 3 6 9 12 15 2
row 4 3 0 "11" 11 0 3 15 2 5 8 11 14 1 4 7
row 5 0 0 "14" 14 1 4 4 7 10 13 0 3 6 9 12
row 6 1 0 "17" 17 2 0 9 12 15 2 5 8 11 14 1
row 7 2 0 "20" 20 0 1 14 1 4 7 10 13 0 3 6
row 8 3 0 "23" 23 1 2 3 6 9 12 15 2 5 8 11
row 9 0 0 "26" 26 2 3 8 11 14 1 4 7 10 13 0
row 10 1 0 "29" 29 0 4 13 0 3 6 9 12 15 2 5
row 11 2 0 "32" 32 1 0 2 5 8 11 14 1 4 7 10
row 12 3 0 "35" 35 2 1 7 10 13 0 3 6 9 12 15
row 13 0 0 "38" 38 0 2 12 15 2 5 8 11 14 1 4
row 14 1 0 "41" 41 1 3 1 4 7 10 13 0 3 6 9
row 15 2 0 "44" 44 2 4 6 9 12 15 2 5 8 11 14
row 16 3 0 "47" 47 0 0 11 14 1 4 7 10 13 0 3
row 17 0 0 "50" 50 1 1 0 3 6 9 12 15 2 5 8
row 18 1 0 "53" 53 2 2 5 8 11 14 1 4 7 10 13
row 19 2 0 "56" 56 0 3 10 13 0 3 6 9 12 15 2
row 20 3 0 "59" 59 1 4 15 2 5 8 11 14 1 4 7
row 21 0 0 "62" 62 2 0 4 7 10 13 0 3 6 9 12
row 22 1 0 "65" 65 0 1 9 12 15 2 5 8 11 14 1
row 23 2 0 "68" 68 1 2 14 1 4 7 10 13 0 3 6
row 24 3 0 "71" 71 2 3 3 6 9 12 15 2 5 8 11
row 25 0 0 "74" 74 0 4 8 11 14 1 4 7 10 13 0
row 26 1 0 "77" 77 1 0 13 0 3 6 9 12 15 2 5
row 27 2 0 "80" 80 2 1 2 5 8 11 14 1 4 7 10
row 28 3 0 "83" 83 0 2 7 10 13 0 3 6 9 12 15
row 29 0 0 "86" 86 1 3 12 15 2 5 8 11 14 1 4
row 30 1 0 "89" 89 2 4 1 4 7 10 13 0 3 6 9
row -2 0 1 "77" 77 0 0 0 15 0 15 0 15 0 15 0
row 31 0 1 "3" 3 0 0 1 4 7 10 13 0 3 6 9
row 32 1 1 "6" 6 1 1 6 9 12 15 2 5 8 11 14
row 33 2 1 "9" 9 2 2 11 14 1 4 7 10 13 0 3
row 34 3 1 "12" 12 0 3 0 3 6 9 12 15 2 5 8
row 35 0 1 "15" 15 1 4 5 8 11 14 1 4 7 10 13
row 36 1 1 "18" 18 2 0 10 13 0 3 6 9 12 15 2
row 37 2 1 "21" 21 0 1 15 2 5 8 11 14 1 4 7
row 38 3 1 "24" 24 1 2 4 7 10 13 0 3 6 9 12
row 39 0 1 "27" 27 2 3 9 12 15 2 5 8 11 14 1
row 40 1 1 "30" 30 0 4 14 1 4 7 10 13 0 3 6
row 41 2 1 "33" 33 1 0 3 6 9 12 15 2 5 8 11
row 42 3 1 "36" 36 2 1 8 11 14 1 4 7 10 13 0
row 43 0 1 "39" 39 0 2 13 0 3 6 9 12 15 2 5
row 44 1 1 "42" 42 1 3 2 5 8 11 14 1 4 7 10
row 45 2 1 "45" 45 2 4 7 10 13 0 3 6 9 12 15
row 46 3 1 "48" 48 0 0 12 15 2 5 8 11 14 1 4
row 47 0 1 "51" 51 1 1 1 4 7 10 13 0 3 6 9
row 48 1 1 "54" 54 2 2 6 9 12 15 2 5 8 11 14
row 49 2 1 "57" 57 0 3 11 14 1 4 7 10 13 0 3
row 50 3 1 "60" 60 1 4 0 3 6 9 12 15 2 5 8
row 51 0 1 "63" 63 2 0 5 8 11 14 1 4 7 10 13
row 52 1 1 "66" 66 0 1 10 13 0 3 6 9 12 15 2
row 53 2 1 "69" 69 1 2 15 2 5 8 11 14 1 4 7
row 54 3 1 "72" 72 2 3 4 7 10 13 0 3 6 9 12
row 55 0 1 "75" 75 0 4 9 12 15 2 5 8 11 14 1
row 56 1 1 "78" 78 1 0 14 1 4 7 10 13 0 3 6
row 57 2 1 "81" 81 2 1 3 6 9 12 15 2 5 8 11
row 58 3 1 "84" 84 0 2 8 11 14 1 4 7 10 13 0
row 59 0 1 "87" 87 1 3 13 0 3 6 9 12 15 2 5
row 60 1 1 "90" 90 2 4 2 5 8 11 14 1 4 7 10
row -3 0 4 "77" 77 0 0 0 15 0 15 0 15 0 15 0
row 61 0 4 "4" 4 0 0 2 5 8 11 14 1 4 7 10
row 62 1 4 "7" 7 1 1 7 10 13 0 3 6 9 12 15
row 63 2 4 "10" 10 2 2 12 15 2 5 8 11 14 1 4
row 64 3 4 "13" 13 0 3 1 4 7 10 13 0 3 6 9
row 65 0 4 "16" 16 1 4 6 9 12 15 2 5 8 11 14
row 66 1 4 "19" 19 2 0 11 14 1 4 7 10 13 0 3
row 67 2 4 "22" 22 0 1 0 3 6 9 12 15 2 5 8
row 68 3 4 "25" 25 1 2 5 8 11 14 1 4 7 10 13
row 69 0 4 "28" 28 2 3 10 13 0 3 6 9 12 15 2
row 70 1 4 "31" 31 0 4 15 2 5 8 11 14 1 4 7
row 71 2 4 "34" 34 1 0 4 7 10 13 0 3 6 9 12
row 72 3 4 "37" 37 2 1 9 12 15 2 5 8 11 14 1
row 73 0 4 "40" 40 0 2 14 1 4 7 10 13 0 3 6
row 74 1 4 "43" 43 1 3 3 6 9 12 15 2 5 8 11
row 75 2 4 "46" 46 2 4 8 11 14 1 4 7 10 13 0
row 76 3 4 "49" 49 0 0 13 0 3 6 9 12 15 2 5
row 77 0 4 "52" 52 1 1 2 5 8 11 14 1 4 7 10
row 78 1 4 "55" 55 2 2 7 10 13 0 3 6 9 12 15
row 79 2 4 "58" 58 0 3 12 15 2 5 8 11 14 1 4
row 80 3 4 "61" 61 1 4 1 4 7 10 13 0 3 6 9
row 81 0 4 "64" 64 2 0 6 9 12 15 2 5 8 11 14
row 82 1 4 "67" 67 0 1 11 14 1 4 7 10 13 0 3
row 83 2 4 "70" 70 1 2 0 3 6 9 12 15 2 5 8
row 84 3 4 "73" 73 2 3 5 8 11 14 1 4 7 10 13
row 85 0 4 "76" 76 0 4 10 13 0 3 6 9 12 15 2
row 86 1 4 "79" 79 1 0 15 2 5 8 11 14 1 4 7
row 87 2 4 "82" 82 2 1 4 7 10 13 0 3 6 9 12
row 88 3 4 "85" 85 0 2 9 12 15 2 5 8 11 14 1
row 89 0 4 "88" 88 1 3 14 1 4 7 10 13 0 3 6
row 90 1 4 "91" 91 2 4 3 6 9 12 15 2 5 8 11
row -4 0 8 "77" 77 0 0 0 15 0 15 0 15 0 15 0
row 91 0 8 "5" 5 0 0 3 6 9 12 15 2 5 8 11
row 92 1 8 "8" 8 1 1 8 11 14 1 4 7 10 13 0
row 93 2 8 "11" 11 2 2 13 0 3 6 9 12 15 2 5
row 94 3 8 "14" 14 0 3 2 5 8 11 14 1 4 7 10
row 95 0 8 "17" 17 1 4 7 10 13 0 3 6 9 12 15
row 96 1 8 "20" 20 2 0 12 15 2 5 8 11 14 1 4
row 97 2 8 "23" 23 0 1 1 4 7 10 13 0 3 6 9
row 98 3 8 "26" 26 1 2 6 9 12 15 2 5 8 11 14
row 99 0 8 "29" 29 2 3 11 14 1 4 7 10 13 0 3
row 100 1 8 "32" 32 0 4 0 3 6 9 12 15 2 5 8
row 101 2 8 "35" 35 1 0 5 8 11 14 1 4 7 10 13
row 102 3 8 "38" 38 2 1 10 13 0 3 6 9 12 15 2
row 103 0 8 "41" 41 0 2 15 2 5 8 11 14 1 4 7
row 104 1 8 "44" 44 1 3 4 7 10 13 0 3 6 9 12
row 105 2 8 "47" 47 2 4 9 12 15 2 5 8 11 14 1
row 106 3 8 "50" 50 0 0 14 1 4 7 10 13 0 3 6
row 107 0 8 "53" 53 1 1 3 6 9 12 15 2 5 8 11
row 108 1 8 "56" 56 2 2 8 11 14 1 4 7 10 13 0
row 109 2 8 "59" 59 0 3 13 0 3 6 9 12 15 2 5
row 110 3 8 "62" 62 1 4 2 5 8 11 14 1 4 7 10
row 111 0 8 "65" 65 2 0 7 10 13 0 3 6 9 12 15
row 112 1 8 "68" 68 0 1 12 15 2 5 8 11 14 1 4
row 113 2 8 "71" 71 1 2 1 4 7 10 13 0 3 6 9
row 114 3 8 "74" 74 2 3 6 9 12 15 2 5 8 11 14
row 115 0 8 "77" 77 0 4 11 14 1 4 7 10 13 0 3
row 116 1 8 "80" 80 1 0 0 3 6 9 12 15 2 5 8
row 117 2 8 "83" 83 2 1 5 8 11 14 1 4 7 10 13
row 118 3 8 "86" 86 0 2 10 13 0 3 6 9 12 15 2
row 119 0 8 "89" 89 1 3 15 2 5 8 11 14 1 4 7
row 120 1 8 "92" 92 2 4 4 7 10 13 0 3 6 9 12
row 0 0 2 "77" 77 0 0 0 15 0 15 0 15 0 15 0
row 121 0 2 "6" 6 0 0 4 7 10 13 0 3 6 9 12
row 122 1 2 "9" 9 1 1 9 12 15 2 5 8 11 14 1
row 123 2 2 "12" 12 2 2 14 1 4 7 10 13 0 3 6
row 124 3 2 "15" 15 0 3 3 6 9 12 15 2 5 8 11
row 125 0 2 "18" 18 1 4 8 11 14 1 4 7 10 13 0
row 126 1 2 "21" 21 2 0 13 0 3 6 9 12 15 2 5
row 127 2 2 "24" 24 0 1 2 5 8 11 14 1 4 7 10
row 128 3 2 "27" 27 1 2 7 10 13 0 3 6 9 12 15
row 129 0 2 "30" 30 2 3 12 15 2 5 8 11 14 1 4
row 130 1 2 "33" 33 0 4 1 4 7 10 13 0 3 6 9
row 131 2 2 "36" 36 1 0 6 9 12 15 2 5 8 11 14
row 132 3 2 "39" 39 2 1 11 14 1 4 7 10 13 0 3
row 133 0 2 "42" 42 0 2 0 3 6 9 12 15 2 5 8
row 134 1 2 "45" 45 1 3 5 8 11 14 1 4 7 10 13
row 135 2 2 "48" 48 2 4 10 13 0 3 6 9 12 15 2
row 136 3 2 "51" 51 0 0 15 2 5 8 11 14 1 4 7
row 137 0 2 "54" 54 1 1 4 7 10 13 0 3 6 9 12
row 138 1 2 "57" 57 2 2 9 12 15 2 5 8 11 14 1
row 139 2 2 "60" 60 0 3 14 1 4 7 10 13 0 3 6
row 140 3 2 "63" 63 1 4 3 6 9 12 15 2 5 8 11
row 141 0 2 "66" 66 2 0 8 11 14 1 4 7 10 13 0
row 142 1 2 "69" 69 0 1 13 0 3 6 9 12 15 2 5
row 143 2 2 "72" 72 1 2 2 5 8 11 14 1 4 7 10
row 144 3 2 "75" 75 2 3 7 10 13 0 3 6 9 12 15
row 145 0 2 "78" 78 0 4 12 15 2 5 8 11 14 1 4
row 146 1 2 "81" 81 1 0 1 4 7 10 13 0 3 6 9
row 147 2 2 "84" 84 2 1 6 9 12 15 2 5 8 11 14
row 148 3 2 "87" 87 0 2 11 14 1 4 7 10 13 0 3
row 149 0 2 "90" 90 1 3 0 3 6 9 12 15 2 5 8
row 150 1 2 "93" 93 2 4 5 8 11 14 1 4 7 10 13
table LCSS 16             # paint colours: id, red, green, blue
col DIOC uint 8
col DERP uint 8
col NRGP uint 8
col ULBP uint 8
row 0 255 255 255
row 1 200 20 30
row 2 20 60 200
row 3 250 200 0
row 4 20 150 60
row 5 250 120 0
row 6 120 40 160
row 7 0 170 190
row 8 150 150 150
row 9 90 50 20
row 10 250 150 180
row 11 0 40 90
row 12 180 220 40
row 13 110 0 20
row 14 200 180 140
row 15 16 16 16
table EKST 5              # sponsor pay per race by prestige level
col VLPS int 8
col NRAE int 32
row 0 80000
row 1 100000
row 2 130000
row 3 170000
row 4 220000
table DMRS 8              # sponsor signing-bonus modifier by series
col SRES int 8
col RFDM float 32
row 0 1.0
row 1 0.8
row 2 0.6
row 3 0.4
row 4 0.5
)DB";

// The testing block: the speed-zone scenarios. A career's testing sessions run
// them without loading the speed zone's resource, so the career's resource
// carries the same block.
const char kTestingBlock[] = R"DB(
# Testing block: one row per scenario; goals are points or seconds. Types 0
# (passing, two levels), 1 draft sharing, 2 time trial, 3 blocking and 4
# testing (judged by the fastest lap; the careers' testing sessions).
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
row 0 3 100 0 0 1 0 400.0 250.0 150.0 100.0 500.0 9999.0 0.0 0.0 1.0 1.0
row 1 4 101 1 0 1 0 100.0 75.0 50.0 50.0 100.0 100.0 0.0 0.0 0.5 0.25
row 2 9 102 2 0 1 1 28.0 32.0 40.0 0.0 26.0 600.0 0.0 5.0 1.0 1.0
row 3 12 103 3 0 1 0 300.0 200.0 100.0 0.0 400.0 9999.0 0.0 0.0 1.0 1.0
row 4 118 104 4 0 1 1 21.5 22.0 23.0 0.0 21.0 600.0 0.0 10.0 1.0 1.0
row 5 6 105 0 1 0 0 300.0 200.0 100.0 0.0 400.0 9999.0 0.0 0.0 1.0 1.0
index XISZ unique ISZS

# The framework scenarios: start lap, AI modifiers, forced assists, skill,
# camera (-1 the player's own) and placement (0 standard, 1 random).
table NECS 16
col DINS int 32
col UNLS int 32
col FOPS float 32
col SAPA float 32
col KLBA float 32
col RBAS uint 8
col HTAS int 8
col SEBS uint 8
col LVLS int 32
col MCFD int 32
col LPRC int 8
col DITP int 8
row 100 1 1.0 1.2 0.8 0 0 0 1 -1 0 -1
row 101 1 1.0 1.0 1.0 0 0 0 1 -1 0 -1
row 102 0 1.0 1.0 1.0 1 1 1 1 -1 0 -1
row 103 1 1.1 1.5 0.5 0 0 0 1 -1 0 -1
row 104 0 1.0 1.0 1.0 0 0 0 1 -1 0 -1
row 105 1 1.0 1.0 1.0 0 0 0 2 -1 1 0
# Random placement: allowed fast lines (-1 none) and the gap's two values (ft).
table RPCS 8
col DITP int 8
col 1NLF int 8
col 2NLF int 8
col 3NLF int 8
col NMSD float 32
col RVSD float 32
row 0 0 1 -1 90.0 20.0
# Scenario cars, numbered from 0 (the player): car, paint, line, place on it
# (lap fraction), AI state, speed and lateral offsets, visible, damage allowed,
# tyre wear and damage, dead, engine and second damage, fuel used, lap offset.
table RACS 64
col DINS int 32
col IACS int 32
col DIRC int 32
col NXTC int 8
col NLIA int 32
col ILIA int 32
col PPAL float 32
col SIAS int 32
col DHPM int 8
col FOOI int 8
col SIVS uint 8
col SDCS uint 8
col FLWT int 8
col FRWT int 8
col RLWT int 8
col RRWT int 8
col FLDT int 8
col FRDT int 8
col RLDT int 8
col RRDT int 8
col MDTF int 8
col MDNE int 8
col MDDR int 8
col LEUF int 8
col DPAL int 32
row 100 0 0 0 1 0 0.10 2 0 0 1 1 10 10 10 10 0 0 0 0 0 0 0 20 0
row 100 1 1 0 1 1 0.16 2 0 0 1 1 10 10 10 10 0 0 0 0 0 0 0 20 0
row 100 2 2 0 1 0 0.22 2 0 0 1 1 10 10 10 10 0 0 0 0 0 0 0 20 0
row 100 3 3 0 1 1 0.28 2 0 0 1 1 10 10 10 10 0 0 0 0 0 0 0 20 0
row 100 4 4 0 1 0 0.34 2 0 0 1 1 10 10 10 10 0 0 0 0 0 0 0 20 0
row 100 5 5 0 1 1 0.40 2 0 0 1 1 10 10 10 10 0 0 0 0 0 0 0 20 0
row 101 0 0 0 1 0 0.30 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 10 0
row 101 1 6 0 1 0 0.33 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 10 0
row 101 2 7 0 1 1 0.40 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 10 0
row 102 0 0 0 1 0 0.00 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 103 0 0 0 1 0 0.50 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 103 1 8 0 10 0 0.00 6 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 103 2 9 0 10 0 0.00 6 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 103 3 10 0 10 0 0.00 6 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 103 4 11 0 10 0 0.00 6 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 104 0 0 0 1 0 0.00 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 5 0
row 104 1 12 0 1 1 0.05 2 0 0 1 1 30 30 30 30 0 0 0 0 0 5 0 5 0
row 105 0 0 0 1 0 0.05 2 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 15 0
row 105 1 13 0 1 0 0.00 2 0 0 1 1 20 20 20 20 0 0 0 0 0 0 0 15 0
row 105 2 14 0 1 0 0.00 2 0 0 1 1 20 20 20 20 0 0 0 0 0 0 0 15 0
row 105 3 15 0 1 0 0.00 2 0 0 1 1 20 20 20 20 0 0 0 0 0 0 0 15 0
row 105 4 16 0 1 0 0.00 2 0 0 1 1 20 20 20 20 0 0 0 0 0 0 0 15 0
row 105 5 17 0 1 0 0.00 2 0 0 1 1 20 20 20 20 0 0 0 0 0 0 0 15 0
row 105 6 18 0 1 0 0.00 2 0 0 1 1 20 20 20 20 0 0 0 0 0 0 0 15 0
# Scripted actions by scenario car: type (1 constrain lines, 2 mirror speed,
# 3 do nothing) and the action's row in its table.
table MACS 16
col DINS int 32
col IACS int 32
col EAAS int 32
col IAAS int 32
row 100 1 1 0
row 100 2 3 0
row 100 3 1 1
row 104 1 2 0
row 101 1 3 1
# Constrain lines: window (race-completed), the interval's two values (s),
# allowed fast lines (-1 none).
table LCAS 8
col IAAS int 32
col TRTS float 32
col DNEE float 32
col NMRS float 32
col NVRS float 32
col 1NLF int 8
col 2NLF int 8
col 3NLF int 8
row 0 0.0 9.0 4.0 1.0 0 1 -1
row 1 0.0 9.0 6.0 2.0 1 -1 -1
# Mirror speed: window, distance limit (ft), speed scale (ft/s), AI
# deceleration (g) and throttle limits.
table MIAS 8
col IAAS int 32
col TRTS float 32
col DNEE float 32
col DMSS float 32
col DSSS float 32
col DAMS float 32
col TAMS float 32
row 0 -1.0 9.0 400.0 30.0 0.8 0.95
# Do nothing: window.
table NDAS 8
col IAAS int 32
col TRTS float 32
col DNEE float 32
row 0 0.0 0.25
row 1 0.0 0.05
# Rules by scenario: type (0-17) and the rule's row in its table.
table PMRS 64
col DINS int 32
col LRNS int 32
col IRNS int 32
row 100 10 0
row 100 5 0
row 100 8 0
row 100 2 0
row 100 0 0
row 101 10 1
row 101 17 0
row 101 12 0
row 101 1 0
row 102 3 0
row 102 14 0
row 102 15 0
row 102 2 1
row 102 16 0
row 103 13 0
row 103 9 0
row 103 11 0
row 103 10 2
row 103 7 0
row 104 3 1
row 104 6 0
row 105 3 2
row 105 5 1
row 105 4 0
row 105 6 0
row 105 15 1
row 105 2 0
# Rule parameters, one table per rule type, keyed by 'IRNS'.
table STPS 8              # minimum points
col IRNS int 32
col STPS int 32
row 0 25
table GMDS 8              # damage limit
col IRNS int 32
col DMRS uint 16
row 0 2000
table MMDS 8              # damage monitor: amount, impact threshold
col IRNS int 32
col AGZS float 32
col IMRS float 32
row 0 10.0 1200.0
row 1 1.5 1200.0
table SIDS 8              # distance: race-completed value that ends it
col IRNS int 32
col CPLE float 32
row 0 1.0
row 1 3.0
row 2 3.0
table YCMS 8              # mercy: place
col IRNS int 32
col PRRS int 16
row 0 8
table SSPS 8              # passing award
col IRNS int 32
col STNP uint 8
row 0 50
row 1 40
table PSPS 8              # passing penalty
col IRNS int 32
col STNP uint 8
row 0 25
table ABRS 8              # blocking award
col IRNS int 32
col STNP uint 8
row 0 50
table LTRS 8              # time limit (s)
col IRNS int 32
col TMRS float 32
row 0 75.0
row 1 60.0
row 2 90.0
table PBRS 8              # blocking penalty
col IRNS int 32
col STNP uint 8
row 0 30
table TPDS 8              # share-draft penalty constants
col IRNS int 32
col PMDS int 32
col RCDS float 32
col PDDS float 32
row 0 1 2.0 0.5
table CBCS 8              # blocking cars
col IRNS int 32
col GCBS float 32         # spawn interval (s)
col DFBS float 32         # passed distance (ft)
col TSBS float 32         # timer distance (ft)
col WSBS float 32         # spawn distance (ft)
col ITBS float 32         # block time (s)
col AMBS float 32         # most unpassed cars
col CMBS float 32         # lost distance (ft)
col DSBS float 32         # speed margin (mph)
col LACS float 32         # look-ahead (ft)
col DSCS float 32         # start speed offset
row 0 6.0 -20.0 80.0 60.0 3.0 3.0 900.0 5.0 150.0 10.0
table TMRS 8              # trial time limit (s)
col IRNS int 32
col TSRS float 32
row 0 120.0
table TORS 8              # off-track penalty: interval (s), amount
col IRNS int 32
col TORS float 32
col STNP uint 8
row 0 2.0 2
row 1 2.0 20
table SMRS 8              # minimum speed (mph)
col IRNS int 32
col SMRS float 32
row 0 5.0
table ADRS 8              # share-draft bonus constants
col IRNS int 32
col LDMS float 32
col PMDS int 32
col RCDS float 32
row 0 0.2 1 2.0
)DB";

const std::string kCareerResource = std::string(R"DB(
# 1 career: the cache that keeps a car's driver record while a scenario
# borrows the car, and the testing block. The career's other tables live in
# the game database.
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
)DB") + kTestingBlock;
const std::string kSpeedZoneResource = std::string("\n# 2 speed zone.\n") + kTestingBlock;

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
col SRCN int 8            # car count
col TLSC int 8            # tier 0-3
col LBHC int 8            # available
col CBHC int 8            # unlocked
col ROHC int 16           # order within the tier
col IRVC int 16           # video: library x 100 + item of UIFMV.DAT
col BVHC int 16           # picture
col 1STC int 8            # task 1 type, value ... task 5
col 1VTC float 32
col 2STC int 8
col 2VTC float 32
col 3STC int 8
col 3VTC float 32
col 4STC int 8
col 4VTC float 32
col 5STC int 8
col 5VTC float 32
col 1SDC string 256       # six description lines
col 2SDC string 256
col 3SDC string 256
col 4SDC string 256
col 5SDC string 256
col 6SDC string 256
row 0 "Late Charge" 1 0 4 45 50 0 0 3 0 1 1 0 0 0 9 5 2 0 -1 0 -1 0 -1 0 "Twelve laps left and you are" "back in 14th. Carve through" "the field and take the lead" "before the white flag flies." "" ""
row 1 "Restart Shootout" 1 0 8 95 100 1 1 3 0 1 1 1 2 1 9 3 5 0 -1 0 -1 0 -1 0 "Challenge: Restart Shootout." "Meet every task to win." "Each win earns" "skill points." "" ""
row 2 "Desert Duel" 2 0 12 180 200 0 0 2 1 1 0 0 0 2 9 1 11 0 -1 0 -1 0 -1 0 "Challenge: Desert Duel." "Meet every task to win." "Each win earns" "skill points." "" ""
row 3 "Mountain Comeback" 2 0 16 60 75 2 1 2 1 1 0 1 2 3 10 20 13 0 9 10 -1 0 -1 0 "Challenge: Mountain Comeback." "Meet every task to win." "Each win earns" "skill points." "" ""
row 4 "Harbor Fuel Run" 3 0 20 80 100 0 0 2 2 1 0 0 0 4 9 2 2 0 -1 0 -1 0 -1 0 "Challenge: Harbor Fuel Run." "Meet every task to win." "Each win earns" "skill points." "" ""
row 5 "Capital Stampede" 3 0 24 8 10 1 1 2 3 1 0 0 0 5 14 8 12 3 9 2 -1 0 -1 0 "Challenge: Capital Stampede." "Meet every task to win." "Each win earns" "skill points." "" ""
row 6 "Short Track Scramble" 1 0 3 40 45 2 0 4 0 1 0 2 0 0 9 3 2 0 -1 0 -1 0 -1 0 "Challenge: Short Track Scramble." "Meet every task to win." "Each win earns" "skill points." "" ""
row 7 "Fresh Tire Gamble" 1 0 7 20 25 0 1 4 0 1 0 3 2 1 9 2 5 0 -1 0 -1 0 -1 0 "Challenge: Fresh Tire Gamble." "Meet every task to win." "Each win earns" "skill points." "" ""
row 8 "Oil On The Apron" 1 0 11 30 34 1 0 3 0 1 0 4 0 2 9 2 11 0 -1 0 -1 0 -1 0 "Challenge: Oil On The Apron." "Meet every task to win." "Each win earns" "skill points." "" ""
row 9 "Teammate Escort" 2 0 6 60 66 0 0 4 1 0 0 2 0 3 12 3 9 4 -1 0 -1 0 -1 0 "Challenge: Teammate Escort." "Meet every task to win." "Each win earns" "skill points." "" ""
row 10 "Draft Partners" 2 0 10 12 18 2 0 3 1 0 0 3 2 4 14 1 9 3 -1 0 -1 0 -1 0 "Challenge: Draft Partners." "Meet every task to win." "Each win earns" "skill points." "" ""
row 11 "Hold The Lead Lap" 2 0 14 100 106 1 0 4 1 0 0 4 0 5 13 0 9 4 -1 0 -1 0 -1 0 "Challenge: Hold The Lead Lap." "Meet every task to win." "Each win earns" "skill points." "" ""
row 12 "Late Caution Chaos" 2 0 15 50 56 0 0 4 2 0 0 1 2 0 9 2 13 1 -1 0 -1 0 -1 0 "Challenge: Late Caution Chaos." "Meet every task to win." "Each win earns" "skill points." "" ""
row 13 "Slick Mountain Pass" 3 0 17 20 24 2 0 3 2 0 0 2 0 1 5 0 9 2 -1 0 -1 0 -1 0 "Challenge: Slick Mountain Pass." "Meet every task to win." "Each win earns" "skill points." "" ""
row 14 "Front Row Defense" 3 0 18 70 74 1 1 4 2 0 0 3 2 2 10 2 2 0 -1 0 -1 0 -1 0 "Challenge: Front Row Defense." "Meet every task to win." "Each win earns" "skill points." "" ""
row 15 "Worn Tires Home" 3 0 19 8 12 0 0 3 2 0 0 4 0 3 9 1 11 0 -1 0 -1 0 -1 0 "Challenge: Worn Tires Home." "Meet every task to win." "Each win earns" "skill points." "" ""
row 16 "Last Lap Lunge" 3 0 21 48 50 1 0 3 3 0 0 1 2 4 9 1 2 0 5 0 -1 0 -1 0 "Challenge: Last Lap Lunge." "Meet every task to win." "Each win earns" "skill points." "" ""
row 17 "Ally Under Fire" 3 0 22 90 96 2 0 4 3 0 0 2 0 5 12 2 13 0 -1 0 -1 0 -1 0 "Challenge: Ally Under Fire." "Meet every task to win." "Each win earns" "skill points." "" ""
row 18 "Spinout Survivor" 3 0 23 15 20 0 1 4 3 0 0 3 2 0 9 3 11 0 5 0 -1 0 -1 0 "Challenge: Spinout Survivor." "Meet every task to win." "Each win earns" "skill points." "" ""
row 19 "Champion's Gauntlet" 3 0 24 140 150 1 0 5 3 0 0 4 0 1 9 1 10 3 13 0 2 0 -1 0 "Challenge: Champion's Gauntlet." "Meet every task to win." "Each win earns" "skill points." "" ""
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
row 3 0 3 0 40 40 45 45 10 5 0 0 0 0 70 0 0 75.0 -1 -3.0 0.0
row 3 1 7 0 30 30 30 30 0 0 0 0 0 0 40 0 0 5.0 0 0.0 0.0
row 4 0 0 0 15 15 15 15 0 0 0 0 0 0 85 0 0 30.0 0 0.0 0.0
row 4 1 4 0 15 15 15 15 0 0 0 0 0 0 80 0 1 31.0 0 0.0 0.0
row 5 0 12 0 0 0 0 0 0 0 0 0 0 0 10 0 0 90.0 0 0.0 0.0
row 5 1 8 0 0 0 0 0 0 0 0 0 0 0 10 0 0 92.0 0 0.0 0.0
row 6 0 43 0 16 16 21 21 0 0 0 0 0 0 38 0 0 30.0 0 0.0 0.0
row 6 1 46 1 23 23 28 28 0 0 0 0 0 0 47 0 1 24.0 0 2.0 0.0
row 6 2 49 0 30 30 35 35 0 0 0 0 0 0 56 0 0 18.0 0 4.0 0.0
row 6 3 52 1 37 37 42 42 0 0 0 0 0 0 65 0 1 12.0 0 1.0 0.0
row 7 0 48 0 17 17 22 22 0 0 0 0 0 0 41 0 0 31.0 0 0.0 0.0
row 7 1 51 1 24 24 29 29 0 0 0 0 0 0 50 0 1 25.0 0 2.0 0.0
row 7 2 14 0 31 31 36 36 0 0 0 0 0 0 59 0 0 19.0 0 4.0 0.0
row 7 3 17 1 38 38 43 43 0 0 0 0 0 0 68 0 1 13.0 0 1.0 0.0
row 8 0 13 0 18 18 23 23 0 0 0 0 0 0 44 0 0 26.0 0 0.0 0.0
row 8 1 16 1 25 25 30 30 0 0 0 0 0 0 53 0 1 20.0 0 2.0 0.0
row 8 2 19 0 32 32 37 37 0 0 0 0 0 0 62 0 0 14.0 0 4.0 0.0
row 9 0 18 0 19 19 24 24 0 0 0 0 0 0 47 0 0 30.0 0 0.0 0.0
row 9 1 21 1 26 26 31 31 0 0 0 0 0 0 56 0 1 24.0 0 2.0 0.0
row 9 2 24 0 33 33 38 38 0 0 0 0 0 0 65 0 0 18.0 0 4.0 0.0
row 9 3 27 1 40 40 45 45 0 0 0 0 0 0 4 0 1 12.0 0 1.0 0.0
row 10 0 23 0 20 20 25 25 0 0 0 0 0 0 50 0 0 25.0 0 0.0 0.0
row 10 1 26 1 27 27 32 32 0 0 0 0 0 0 59 0 1 19.0 0 2.0 0.0
row 10 2 29 0 34 34 39 39 0 0 0 0 0 0 68 0 0 13.0 0 4.0 0.0
row 11 0 28 0 21 21 26 26 0 0 0 0 0 0 53 0 0 32.0 0 0.0 0.0
row 11 1 31 1 28 28 33 33 0 0 0 0 0 0 62 0 1 26.0 0 2.0 0.0
row 11 2 34 0 35 35 40 40 0 0 0 0 0 0 1 0 0 20.0 0 4.0 0.0
row 11 3 37 1 42 42 47 47 0 0 0 0 0 0 10 0 1 14.0 0 1.0 0.0
row 12 0 33 0 22 22 27 27 0 0 0 0 0 0 56 0 0 30.0 0 0.0 0.0
row 12 1 36 1 29 29 34 34 0 0 0 0 0 0 65 0 1 24.0 0 2.0 0.0
row 12 2 39 0 36 36 41 41 0 0 0 0 0 0 4 0 0 18.0 0 4.0 0.0
row 12 3 42 1 43 43 48 48 0 0 0 0 0 0 13 0 1 12.0 0 1.0 0.0
row 13 0 38 0 23 23 28 28 0 0 0 0 0 0 59 0 0 25.0 0 0.0 0.0
row 13 1 41 1 30 30 35 35 0 0 0 0 0 0 68 0 1 19.0 0 2.0 0.0
row 13 2 44 0 37 37 42 42 0 0 0 0 0 0 7 0 0 13.0 0 4.0 0.0
row 14 0 43 0 24 24 29 29 0 0 0 0 0 0 62 0 0 32.0 0 0.0 0.0
row 14 1 46 1 31 31 36 36 0 0 0 0 0 0 1 0 1 26.0 0 2.0 0.0
row 14 2 49 0 38 38 43 43 10 10 0 0 10 0 10 0 0 20.0 0 4.0 0.0
row 14 3 52 1 0 0 5 5 0 0 0 0 0 0 19 0 1 14.0 0 1.0 0.0
row 15 0 48 0 25 25 30 30 0 0 0 0 0 0 65 0 0 24.0 0 0.0 0.0
row 15 1 51 1 32 32 37 37 0 0 0 0 0 0 4 0 1 18.0 0 2.0 0.0
row 15 2 14 0 39 39 44 44 0 0 0 0 0 0 13 0 0 12.0 0 4.0 0.0
row 16 0 13 0 26 26 31 31 0 0 0 0 0 0 68 0 0 25.0 0 0.0 0.0
row 16 1 16 1 33 33 38 38 0 0 0 0 0 0 7 0 1 19.0 0 2.0 0.0
row 16 2 19 0 40 40 45 45 0 0 0 0 0 0 16 0 0 13.0 0 4.0 0.0
row 17 0 18 0 27 27 32 32 0 0 0 0 0 0 1 0 0 32.0 0 0.0 0.0
row 17 1 21 1 34 34 39 39 0 0 0 0 0 0 10 0 1 26.0 0 2.0 0.0
row 17 2 24 0 41 41 46 46 0 0 0 0 0 0 19 0 0 20.0 0 4.0 0.0
row 17 3 27 1 3 3 8 8 0 0 0 0 0 0 28 0 1 14.0 0 1.0 0.0
row 18 0 23 0 28 28 33 33 0 0 0 0 0 0 4 0 0 30.0 0 0.0 0.0
row 18 1 26 1 35 35 40 40 0 0 0 0 0 0 13 0 1 24.0 0 2.0 0.0
row 18 2 29 0 42 42 47 47 0 0 0 0 0 0 22 0 0 18.0 0 4.0 0.0
row 18 3 32 1 4 4 9 9 0 0 0 0 0 0 31 0 1 12.0 0 1.0 0.0
row 19 0 28 0 29 29 34 34 0 0 0 0 0 0 7 0 0 37.0 0 0.0 0.0
row 19 1 31 1 36 36 41 41 0 0 0 0 0 0 16 0 1 31.0 0 2.0 0.0
row 19 2 34 0 43 43 48 48 0 0 0 0 0 0 25 0 0 25.0 0 4.0 0.0
row 19 3 37 1 5 5 10 10 0 0 0 0 0 0 34 0 1 19.0 0 1.0 0.0
row 19 4 40 0 12 12 17 17 0 0 0 0 0 0 43 0 0 13.0 0 3.0 0.0
table VEHC 64             # challenge events, by challenge, car and end
col DILC int 32
col DNIC int 8            # scenario car id
col PPAL float 32         # start (laps: lap number + lap fraction)
col ECPL float 32         # end
col PTEC int 32           # kind: 1 turn, 2 throttle/brake, 32 traction loss, 64 traction back, 128 caution, 256 speech, 512 tire wear
col VTEC float 32         # first value
col 2VEC float 32         # second value
row 0 1 46.50 46.80 32 40.0 0.0
row 0 1 46.80 47.00 64 0.0 0.0
row 0 0 45.30 45.45 256 12.0 1.0
row 1 2 96.20 96.60 2 60.0 0.0
row 1 0 95.00 95.10 256 14.0 0.0
row 3 1 62.10 62.40 1 -0.3 0.0
row 3 1 62.40 62.60 2 40.0 0.0
row 6 1 41.30 41.60 32 60.0 0.0
row 6 1 41.60 41.80 64 0.0 0.0
row 7 0 20.00 20.05 512 20.0 25.0
row 7 2 20.00 20.05 512 40.0 40.0
row 8 1 30.40 30.70 32 80.0 0.0
row 8 1 30.70 30.90 64 0.0 0.0
row 8 0 30.00 30.10 256 21.0 2.0
row 9 2 61.50 61.90 2 30.0 0.0
row 10 1 12.20 14.00 2 120.0 0.0
row 11 2 101.00 101.40 1 0.4 0.0
row 11 0 100.05 100.15 256 30.0 0.0
row 12 3 52.50 52.60 128 0.0 0.0
row 12 0 50.02 50.10 256 33.0 1.0
row 13 1 21.20 21.50 32 70.0 0.0
row 13 1 21.50 21.70 64 0.0 0.0
row 13 0 20.50 20.60 512 35.0 35.0
row 14 3 71.00 71.30 1 -0.5 0.0
row 15 0 8.00 8.05 512 60.0 55.0
row 15 2 9.00 9.40 2 80.0 0.0
row 16 2 48.60 48.80 32 90.0 0.0
row 16 2 48.80 49.00 64 0.0 0.0
row 17 2 91.10 91.30 1 0.6 0.0
row 17 3 92.00 92.10 128 0.0 0.0
row 17 0 90.05 90.15 256 40.0 2.0
row 18 3 16.30 16.60 32 100.0 0.0
row 18 3 16.60 16.80 64 0.0 0.0
row 18 1 17.00 17.30 1 0.5 0.0
row 19 4 142.00 142.10 128 0.0 0.0
row 19 2 143.50 143.90 2 50.0 0.0
row 19 0 140.02 140.10 256 45.0 0.0
row 19 1 144.00 144.05 512 30.0 30.0
)DB",
kCareerResource.c_str(),
kSpeedZoneResource.c_str(),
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
row 1 0 "Race Logic" 5
row 1 0 "Selma Quist" 6
row 1 0 "Interface" 7
row 1 0 "Darby Fenwold" 8
row 1 0 "Tools" 9
row 1 0 "Nico Harrowgate" 10
row 2 1 "Art" 0
row 2 0 "Track Artist" 1
row 2 0 "Maren Holt" 2
row 2 0 "Car Artist" 3
row 2 0 "Teo Vance" 4
row 2 0 "Interface Artist" 5
row 2 0 "Lio Parrish" 6
row 2 0 "Animation" 7
row 2 0 "Junie Calloway" 8
row 3 1 "Audio" 0
row 3 0 "Sound Design" 1
row 3 0 "Rafe Okoro" 2
row 3 0 "Music" 3
row 3 0 "The Lugnut Parade" 4
row 3 0 "Voices" 5
row 3 0 "Hal Brisby" 6
row 4 1 "Production" 0
row 4 0 "Producer" 1
row 4 0 "Greta Lindqvist" 2
row 4 0 "Testing" 3
row 4 0 "Omar Pelletier" 4
row 4 0 "Kit Ashby" 5
row 5 1 "Thanks" 0
row 5 0 "Everyone who raced with us" 1
)DB",
};
}  // namespace dbbuild
