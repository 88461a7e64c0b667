// The date and time format tables of the label reduction (see date_templates.h). The
// rows describe what the host's date writers print at each width: the English formats,
// the MMDDYY, DDMMYY and YYMMDD families with their separators (B blank, C colon, D
// hyphen, N none, P point, S slash), and the language formats of the languages whose
// names the host writes (AFR, ENG, NLD). Formats the host does not write have no rows.
#include "pushdown/date_templates.h"

#include <cstring>

const char fmtnamelist[kDateFormatCount][10] = {
    " AFRDFDD ", " AFRDFDE ", " AFRDFDN ", " AFRDFDT ", " AFRDFDWN", " AFRDFMN ", " AFRDFMY ", " AFRDFWDX",
    " AFRDFWKX", " CATDFDD ", " CATDFDE ", " CATDFDN ", " CATDFDT ", " CATDFDWN", " CATDFMN ", " CATDFMY ",
    " CATDFWDX", " CATDFWKX", " CRODFDD ", " CRODFDE ", " CRODFDN ", " CRODFDT ", " CRODFDWN", " CRODFMN ",
    " CRODFMY ", " CRODFWDX", " CRODFWKX", " CSYDFDD ", " CSYDFDE ", " CSYDFDN ", " CSYDFDT ", " CSYDFDWN",
    " CSYDFMN ", " CSYDFMY ", " CSYDFWDX", " CSYDFWKX", " DANDFDD ", " DANDFDE ", " DANDFDN ", " DANDFDT ",
    " DANDFDWN", " DANDFMN ", " DANDFMY ", " DANDFWDX", " DANDFWKX", " DATE    ", " DATEAMPM", " DATETIME",
    " DAY     ", " DDMMYY  ", " DDMMYYB ", " DDMMYYC ", " DDMMYYD ", " DDMMYYN ", " DDMMYYP ", " DDMMYYS ",
    " DESDFDD ", " DESDFDE ", " DESDFDN ", " DESDFDT ", " DESDFDWN", " DESDFMN ", " DESDFMY ", " DESDFWDX",
    " DESDFWKX", " DEUDFDD ", " DEUDFDE ", " DEUDFDN ", " DEUDFDT ", " DEUDFDWN", " DEUDFMN ", " DEUDFMY ",
    " DEUDFWDX", " DEUDFWKX", " DOWNAME ", " DTDATE  ", " DTMONYY ", " DTWKDATX", " DTYEAR  ", " DTYYQC  ",
    " ENGDFDD ", " ENGDFDE ", " ENGDFDN ", " ENGDFDT ", " ENGDFDWN", " ENGDFMN ", " ENGDFMY ", " ENGDFWDX",
    " ENGDFWKX", " ESPDFDD ", " ESPDFDE ", " ESPDFDN ", " ESPDFDT ", " ESPDFDWN", " ESPDFMN ", " ESPDFMY ",
    " ESPDFWDX", " ESPDFWKX", " FINDFDD ", " FINDFDE ", " FINDFDN ", " FINDFDT ", " FINDFDWN", " FINDFMN ",
    " FINDFMY ", " FINDFWDX", " FINDFWKX", " FRADFDD ", " FRADFDE ", " FRADFDN ", " FRADFDT ", " FRADFDWN",
    " FRADFMN ", " FRADFMY ", " FRADFWDX", " FRADFWKX", " FRSDFDD ", " FRSDFDE ", " FRSDFDN ", " FRSDFDT ",
    " FRSDFDWN", " FRSDFMN ", " FRSDFMY ", " FRSDFWDX", " FRSDFWKX", " HUNDFDD ", " HUNDFDE ", " HUNDFDN ",
    " HUNDFDT ", " HUNDFDWN", " HUNDFMN ", " HUNDFMY ", " HUNDFWDX", " HUNDFWKX", " IS8601DA", " IS8601DN",
    " IS8601DT", " IS8601DZ", " IS8601TM", " IS8601TZ", " ITADFDD ", " ITADFDE ", " ITADFDN ", " ITADFDT ",
    " ITADFDWN", " ITADFMN ", " ITADFMY ", " ITADFWDX", " ITADFWKX", " JULDATE ", " JULDAY  ", " JULIAN  ",
    " MACDFDD ", " MACDFDE ", " MACDFDN ", " MACDFDT ", " MACDFDWN", " MACDFMN ", " MACDFMY ", " MACDFWDX",
    " MACDFWKX", " MDYAMPM ", " MMDDYY  ", " MMDDYYB ", " MMDDYYC ", " MMDDYYD ", " MMDDYYN ", " MMDDYYP ",
    " MMDDYYS ", " MMYY    ", " MMYYC   ", " MMYYD   ", " MMYYN   ", " MMYYP   ", " MMYYS   ", " MONNAME ",
    " MONTH   ", " MONYY   ", " NLDDFDD ", " NLDDFDE ", " NLDDFDN ", " NLDDFDT ", " NLDDFDWN", " NLDDFMN ",
    " NLDDFMY ", " NLDDFWDX", " NLDDFWKX", " NORDFDD ", " NORDFDE ", " NORDFDN ", " NORDFDT ", " NORDFDWN",
    " NORDFMN ", " NORDFMY ", " NORDFWDX", " NORDFWKX", " POLDFDD ", " POLDFDE ", " POLDFDN ", " POLDFDT ",
    " POLDFDWN", " POLDFMN ", " POLDFMY ", " POLDFWDX", " POLDFWKX", " PTGDFDD ", " PTGDFDE ", " PTGDFDN ",
    " PTGDFDT ", " PTGDFDWN", " PTGDFMN ", " PTGDFMY ", " PTGDFWDX", " PTGDFWKX", " QTR     ", " QTRR    ",
    " RSTDODB ", " RSTDOMN ", " RSTDOMY ", " SLODFDD ", " SLODFDE ", " SLODFDN ", " SLODFDT ", " SLODFDWN",
    " SLODFMN ", " SLODFMY ", " SLODFWDX", " SLODFWKX", " SVEDFDD ", " SVEDFDE ", " SVEDFDN ", " SVEDFDT ",
    " SVEDFDWN", " SVEDFMN ", " SVEDFMY ", " SVEDFWDX", " SVEDFWKX", " TIME    ", " TIMEAMPM", " TOD     ",
    " TWMDY   ", " WEEKDATE", " WEEKDATX", " WEEKDAY ", " WORDDATE", " WORDDATX", " XYYMMDD ", " YEAR    ",
    " YYMM    ", " YYMMC   ", " YYMMD   ", " YYMMDD  ", " YYMMDDB ", " YYMMDDC ", " YYMMDDD ", " YYMMDDN ",
    " YYMMDDP ", " YYMMDDS ", " YYMMN   ", " YYMMP   ", " YYMMS   ", " YYMON   ", " YYQ     ", " YYQC    ",
    " YYQD    ", " YYQN    ", " YYQP    ", " YYQR    ", " YYQRC   ", " YYQRD   ", " YYQRN   ", " YYQRP   ",
    " YYQRS   ", " YYQS    ", " YYQZ    ",
};

const int32_t startlist[kDateFormatCount] = {
    0, 6, 9, 10, 16, 17, 18, 20, 24, 30, 30, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 34, 34,
    40, 41, 47, 53, 59, 65, 69, 75, 81, 81, 81, 81, 81, 81, 81, 81,
    81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 82, 85, 87, 93, 95,
    95, 101, 104, 105, 111, 112, 113, 115, 119, 125, 125, 125, 125, 125, 125, 125,
    125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125,
    125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125, 125,
    125, 125, 125, 125, 125, 125, 125, 126, 126, 127, 127, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 130, 131, 133, 133, 133, 133, 133, 133, 133, 133,
    133, 133, 133, 139, 145, 151, 157, 161, 167, 173, 175, 175, 175, 175, 175, 175,
    176, 177, 179, 185, 188, 189, 195, 196, 197, 199, 203, 209, 209, 209, 209, 209,
    209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209, 209,
    209, 209, 209, 209, 209, 209, 209, 210, 211, 211, 211, 211, 211, 211, 211, 211,
    211, 211, 211, 211, 211, 211, 211, 211, 211, 211, 211, 211, 211, 211, 214, 218,
    221, 221, 227, 233, 234, 238, 242, 242, 244, 246, 246, 246, 252, 258, 264, 270,
    274, 280, 286, 286, 286, 286, 288, 290, 290, 290, 290, 290, 291, 291, 291, 291,
    291, 291, 291,
};

const template_row templateinfo[kTemplateRowCount] = {
    {2, 3, "%P%0d"},  // 0 AFRDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 6 AFRDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 9 AFRDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 10 AFRDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xA"},  // 16 AFRDFDWN
    {1, 32, "%P%xB"},  // 17 AFRDFMN
    {5, 6, "%P%ub%0y"},  // 18 AFRDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 20 AFRDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {3, 8, "%P%a"},  // 24 AFRDFWKX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {5, 6, "%P%0d%ub"},  // 30 DATE
    {7, 8, "%P%0d%ub%0y"},
    {9, 10, "%P%0d%ub%Y"},
    {11, 11, "%P%0d-%ub-%Y"},
    {7, 8, "%Z%P%0d%ub%0y"},  // 34 DATETIME
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {2, 32, "%P%d"},  // 40 DAY
    {2, 3, "%P%0d"},  // 41 DDMMYY
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d/%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d/%0m/%0y"},
    {10, 10, "%P%0d/%0m/%Y"},
    {2, 3, "%P%0d"},  // 47 DDMMYYB
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d %0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d %0m %0y"},
    {10, 10, "%P%0d %0m %Y"},
    {2, 3, "%P%0d"},  // 53 DDMMYYC
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d:%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d:%0m:%0y"},
    {10, 10, "%P%0d:%0m:%Y"},
    {2, 3, "%P%0d"},  // 59 DDMMYYD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d-%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d-%0m-%0y"},
    {10, 10, "%P%0d-%0m-%Y"},
    {2, 3, "%P%0d"},  // 65 DDMMYYN
    {4, 5, "%P%0d%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 8, "%P%0d%0m%Y"},
    {2, 3, "%P%0d"},  // 69 DDMMYYP
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {2, 3, "%P%0d"},  // 75 DDMMYYS
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d/%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d/%0m/%0y"},
    {10, 10, "%P%0d/%0m/%Y"},
    {1, 32, "%P%A"},  // 81 DOWNAME
    {5, 6, "%Z%P%0d%ub"},  // 82 DTDATE
    {7, 8, "%Z%P%0d%ub%0y"},
    {9, 9, "%Z%P%0d%ub%Y"},
    {5, 6, "%Z%P%ub%0y"},  // 85 DTMONYY
    {7, 7, "%Z%P%ub%Y"},
    {3, 8, "%Z%P%a"},  // 87 DTWKDATX
    {9, 14, "%Z%P%A"},
    {15, 16, "%Z%P%a, %d %u1b %0y"},
    {17, 22, "%Z%P%a, %d %u1b %Y"},
    {23, 28, "%Z%P%A, %d %u1b %Y"},
    {29, 37, "%Z%P%A, %d %B %Y"},
    {2, 3, "%Z%P%0y"},  // 93 DTYEAR
    {4, 4, "%Z%P%Y"},
    {2, 3, "%P%0d"},  // 95 ENGDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 101 ENGDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 104 ENGDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 105 ENGDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xA"},  // 111 ENGDFDWN
    {1, 32, "%P%xB"},  // 112 ENGDFMN
    {5, 6, "%P%ub%0y"},  // 113 ENGDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 115 ENGDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {3, 8, "%P%a"},  // 119 ENGDFWKX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {10, 10, "%P%Y-%0m-%0d"},  // 125 IS8601DA
    {19, 26, "%Z%P%Y-%0m-%0dT%0H:%0M:%0S"},  // 126 IS8601DT
    {8, 15, "%P%0H:%0M:%0S"},  // 127 IS8601TM
    {5, 6, "%P%0y%0j"},  // 128 JULDATE
    {7, 32, "%P%Y%0j"},
    {3, 32, "%P%j"},  // 130 JULDAY
    {5, 6, "%P%0y%0j"},  // 131 JULIAN
    {7, 7, "%P%Y%0j"},
    {2, 3, "%P%0m"},  // 133 MMDDYY
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m/%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m/%0d/%0y"},
    {10, 10, "%P%0m/%0d/%Y"},
    {2, 3, "%P%0m"},  // 139 MMDDYYB
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m %0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m %0d %0y"},
    {10, 10, "%P%0m %0d %Y"},
    {2, 3, "%P%0m"},  // 145 MMDDYYC
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m:%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m:%0d:%0y"},
    {10, 10, "%P%0m:%0d:%Y"},
    {2, 3, "%P%0m"},  // 151 MMDDYYD
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m-%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m-%0d-%0y"},
    {10, 10, "%P%0m-%0d-%Y"},
    {2, 3, "%P%0m"},  // 157 MMDDYYN
    {4, 5, "%P%0m%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 8, "%P%0m%0d%Y"},
    {2, 3, "%P%0m"},  // 161 MMDDYYP
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m.%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m.%0d.%0y"},
    {10, 10, "%P%0m.%0d.%Y"},
    {2, 3, "%P%0m"},  // 167 MMDDYYS
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m/%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m/%0d/%0y"},
    {10, 10, "%P%0m/%0d/%Y"},
    {5, 6, "%P%0mM%0y"},  // 173 MMYY
    {7, 32, "%P%0mM%Y"},
    {1, 32, "%P%B"},  // 175 MONNAME
    {1, 32, "%P%m"},  // 176 MONTH
    {5, 6, "%P%ub%0y"},  // 177 MONYY
    {7, 7, "%P%ub%Y"},
    {2, 3, "%P%0d"},  // 179 NLDDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 185 NLDDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 188 NLDDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 189 NLDDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xA"},  // 195 NLDDFDWN
    {1, 32, "%P%xB"},  // 196 NLDDFMN
    {5, 6, "%P%ub%0y"},  // 197 NLDDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 199 NLDDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {3, 8, "%P%a"},  // 203 NLDDFWKX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {1, 32, "%P%q"},  // 209 QTR
    {3, 32, "%P%r"},  // 210 QTRR
    {2, 4, "%P%i"},  // 211 TIME
    {5, 7, "%P%i:%0M"},
    {8, 20, "%P%i:%0M:%0S"},
    {2, 4, "%P%p"},  // 214 TIMEAMPM
    {5, 8, "%P%i %p"},
    {9, 10, "%P%i:%0M %p"},
    {11, 20, "%P%i:%0M:%0S %p"},
    {2, 4, "%P%0H"},  // 218 TOD
    {5, 7, "%P%0H:%0M"},
    {8, 20, "%P%0H:%0M:%0S"},
    {3, 8, "%P%a"},  // 221 WEEKDATE
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %b %d, %0y"},
    {17, 22, "%P%a, %b %d, %Y"},
    {23, 28, "%P%A, %b %d, %Y"},
    {29, 37, "%P%A, %B %d, %Y"},
    {3, 8, "%P%a"},  // 227 WEEKDATX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {1, 32, "%P%w"},  // 233 WEEKDAY
    {3, 8, "%P%b"},  // 234 WORDDATE
    {9, 11, "%P%B"},
    {12, 17, "%P%b %d, %Y"},
    {18, 32, "%P%B %d, %Y"},
    {3, 8, "%P%u1b"},  // 238 WORDDATX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {2, 3, "%P%0y"},  // 242 YEAR
    {4, 32, "%P%Y"},
    {5, 6, "%P%0yM%0m"},  // 244 YYMM
    {7, 32, "%P%YM%0m"},
    {2, 3, "%P%0y"},  // 246 YYMMDD
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y-%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y-%0m-%0d"},
    {10, 10, "%P%Y-%0m-%0d"},
    {2, 3, "%P%0y"},  // 252 YYMMDDB
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y %0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y %0m %0d"},
    {10, 10, "%P%Y %0m %0d"},
    {2, 3, "%P%0y"},  // 258 YYMMDDC
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y:%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y:%0m:%0d"},
    {10, 10, "%P%Y:%0m:%0d"},
    {2, 3, "%P%0y"},  // 264 YYMMDDD
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y-%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y-%0m-%0d"},
    {10, 10, "%P%Y-%0m-%0d"},
    {2, 3, "%P%0y"},  // 270 YYMMDDN
    {4, 5, "%P%0y%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 8, "%P%Y%0m%0d"},
    {2, 3, "%P%0y"},  // 274 YYMMDDP
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y.%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y.%0m.%0d"},
    {10, 10, "%P%Y.%0m.%0d"},
    {2, 3, "%P%0y"},  // 280 YYMMDDS
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y/%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y/%0m/%0d"},
    {10, 10, "%P%Y/%0m/%0d"},
    {5, 6, "%P%0y%ub"},  // 286 YYMON
    {7, 32, "%P%Y%ub"},
    {4, 5, "%P%0yQ%q"},  // 288 YYQ
    {6, 32, "%P%YQ%q"},
    {6, 32, "%P%xyQ%r"},  // 290 YYQR
};

int32_t find_date_format(const std::string& name) {
  if (name.empty() || name.size() > 8) return -1;
  char field[10];
  std::memset(field, ' ', 9);
  field[9] = '\0';
  std::memcpy(field + 1, name.data(), name.size());
  // The list is in name order.
  int32_t lo = 0, hi = kDateFormatCount - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const int c = std::memcmp(fmtnamelist[mid], field, 9);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

void date_format_rows(int32_t k, int32_t* first, int32_t* end) {
  *first = *end = 0;
  if (k < 0 || k >= kDateFormatCount) return;
  *first = startlist[k];
  *end = k + 1 < kDateFormatCount ? startlist[k + 1] : kTemplateRowCount;
}
