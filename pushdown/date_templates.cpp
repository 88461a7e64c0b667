// The date and time format tables of the label reduction (see date_templates.h). The
// rows describe what the host's date writers print at each width: the English formats,
// the MMDDYY, DDMMYY and YYMMDD families with their separators (B blank, C colon, D
// hyphen, N none, P point, S slash), and the language formats of the languages whose
// names the host writes: AFR, ENG and NLD, and DAN, ESP, ITA, MAC, NOR, SLO and SVE
// without the formats that write weekday names (DFDWN, DFWKX). Formats the host does not
// write have no rows.
#include "pushdown/date_templates.h"

#include <cstring>

// Each entry is a leading blank, the name padded with blanks to 8 characters, and the closing
// null, which fills the 10 bytes. The entries must stay in ascending byte order, because
// find_date_format halves the list: a blank sorts before a letter, so MMYY comes before MMYYC and
// YYQR before YYQRC. The position of a name is also its index into startlist, so adding or
// removing a name means doing the same at that position there and changing kDateFormatCount. Names
// whose formats have no rows are listed too, and the search finds them like the others.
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

// Holds, for each name at the same position in fmtnamelist, the index of its first row in
// templateinfo. No end is stored: the rows of a format stop where those of the next name start, so
// the values must never fall. DATE is at position 45 with 53, and position 46 holds 57, so DATE
// has rows 53 to 56. A repeated value marks a name without rows: DATEAMPM and DATETIME both hold
// 57, which leaves DATEAMPM empty and gives the rows from 57 to DATETIME. The closing run of 452
// lies one past the last row, 451.
const int32_t startlist[kDateFormatCount] = {
    0, 6, 9, 10, 16, 17, 18, 20, 24, 30, 30, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 30, 36, 39, 40, 46, 46, 47, 49, 53, 53, 57, 57,
    63, 64, 70, 76, 82, 88, 92, 98, 104, 104, 104, 104, 104, 104, 104, 104,
    104, 104, 104, 104, 104, 104, 104, 104, 104, 104, 104, 105, 108, 110, 116, 118,
    118, 124, 127, 128, 134, 135, 136, 138, 142, 148, 154, 157, 158, 164, 164, 165,
    167, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171,
    171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171, 171,
    171, 171, 171, 171, 171, 171, 171, 172, 172, 173, 173, 174, 174, 180, 183, 184,
    190, 190, 191, 193, 197, 197, 199, 200, 202, 208, 211, 212, 218, 218, 219, 221,
    225, 225, 225, 231, 237, 243, 249, 253, 259, 265, 267, 267, 267, 267, 267, 267,
    268, 269, 271, 277, 280, 281, 287, 288, 289, 291, 295, 301, 307, 310, 311, 317,
    317, 318, 320, 324, 324, 324, 324, 324, 324, 324, 324, 324, 324, 324, 324, 324,
    324, 324, 324, 324, 324, 324, 324, 325, 326, 326, 326, 326, 332, 335, 336, 342,
    342, 343, 345, 349, 349, 355, 358, 359, 365, 365, 366, 368, 372, 372, 375, 379,
    382, 382, 388, 394, 395, 399, 403, 403, 405, 407, 407, 407, 413, 419, 425, 431,
    435, 441, 447, 447, 447, 447, 449, 451, 451, 451, 451, 451, 452, 452, 452, 452,
    452, 452, 452,
};

// Each row gives the lowest and highest width it serves, both included, and the template for them.
// Within a format the ranges rise without overlapping, so a width fits one row at most: DATE at
// width 9 takes the row for 9 to 10, while widths 4 and 12 fit none. The number in a row comment
// is the index that startlist holds for that format. A row added in the middle therefore shifts
// the start of every later name, the numbers in the later comments and kTemplateRowCount. A
// template opens with %P, or with %Z%P in the rows of DATETIME, the DFDT formats, the DT formats
// and IS8601DT.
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
    {2, 3, "%P%0d"},  // 30 DANDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 36 DANDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 39 DANDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 40 DANDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 46 DANDFMN
    {5, 6, "%P%ub%0y"},  // 47 DANDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 49 DANDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {5, 6, "%P%0d%ub"},  // 53 DATE
    {7, 8, "%P%0d%ub%0y"},
    {9, 10, "%P%0d%ub%Y"},
    {11, 11, "%P%0d-%ub-%Y"},
    {7, 8, "%Z%P%0d%ub%0y"},  // 57 DATETIME
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {2, 32, "%P%d"},  // 63 DAY
    {2, 3, "%P%0d"},  // 64 DDMMYY
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d/%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d/%0m/%0y"},
    {10, 10, "%P%0d/%0m/%Y"},
    {2, 3, "%P%0d"},  // 70 DDMMYYB
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d %0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d %0m %0y"},
    {10, 10, "%P%0d %0m %Y"},
    {2, 3, "%P%0d"},  // 76 DDMMYYC
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d:%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d:%0m:%0y"},
    {10, 10, "%P%0d:%0m:%Y"},
    {2, 3, "%P%0d"},  // 82 DDMMYYD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d-%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d-%0m-%0y"},
    {10, 10, "%P%0d-%0m-%Y"},
    {2, 3, "%P%0d"},  // 88 DDMMYYN
    {4, 5, "%P%0d%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 8, "%P%0d%0m%Y"},
    {2, 3, "%P%0d"},  // 92 DDMMYYP
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {2, 3, "%P%0d"},  // 98 DDMMYYS
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d/%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d/%0m/%0y"},
    {10, 10, "%P%0d/%0m/%Y"},
    {1, 32, "%P%A"},  // 104 DOWNAME
    {5, 6, "%Z%P%0d%ub"},  // 105 DTDATE
    {7, 8, "%Z%P%0d%ub%0y"},
    {9, 9, "%Z%P%0d%ub%Y"},
    {5, 6, "%Z%P%ub%0y"},  // 108 DTMONYY
    {7, 7, "%Z%P%ub%Y"},
    {3, 8, "%Z%P%a"},  // 110 DTWKDATX
    {9, 14, "%Z%P%A"},
    {15, 16, "%Z%P%a, %d %u1b %0y"},
    {17, 22, "%Z%P%a, %d %u1b %Y"},
    {23, 28, "%Z%P%A, %d %u1b %Y"},
    {29, 37, "%Z%P%A, %d %B %Y"},
    {2, 3, "%Z%P%0y"},  // 116 DTYEAR
    {4, 4, "%Z%P%Y"},
    {2, 3, "%P%0d"},  // 118 ENGDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 124 ENGDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 127 ENGDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 128 ENGDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xA"},  // 134 ENGDFDWN
    {1, 32, "%P%xB"},  // 135 ENGDFMN
    {5, 6, "%P%ub%0y"},  // 136 ENGDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 138 ENGDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {3, 8, "%P%a"},  // 142 ENGDFWKX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {2, 3, "%P%0d"},  // 148 ESPDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 154 ESPDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 157 ESPDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 158 ESPDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 164 ESPDFMN
    {5, 6, "%P%ub%0y"},  // 165 ESPDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 167 ESPDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {10, 10, "%P%Y-%0m-%0d"},  // 171 IS8601DA
    {19, 26, "%Z%P%Y-%0m-%0dT%0H:%0M:%0S"},  // 172 IS8601DT
    {8, 15, "%P%0H:%0M:%0S"},  // 173 IS8601TM
    {2, 3, "%P%0d"},  // 174 ITADFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 180 ITADFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 183 ITADFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 184 ITADFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 190 ITADFMN
    {5, 6, "%P%ub%0y"},  // 191 ITADFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 193 ITADFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {5, 6, "%P%0y%0j"},  // 197 JULDATE
    {7, 32, "%P%Y%0j"},
    {3, 32, "%P%j"},  // 199 JULDAY
    {5, 6, "%P%0y%0j"},  // 200 JULIAN
    {7, 7, "%P%Y%0j"},
    {2, 3, "%P%0d"},  // 202 MACDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 208 MACDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 211 MACDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 212 MACDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 218 MACDFMN
    {5, 6, "%P%ub%0y"},  // 219 MACDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 221 MACDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {2, 3, "%P%0m"},  // 225 MMDDYY
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m/%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m/%0d/%0y"},
    {10, 10, "%P%0m/%0d/%Y"},
    {2, 3, "%P%0m"},  // 231 MMDDYYB
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m %0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m %0d %0y"},
    {10, 10, "%P%0m %0d %Y"},
    {2, 3, "%P%0m"},  // 237 MMDDYYC
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m:%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m:%0d:%0y"},
    {10, 10, "%P%0m:%0d:%Y"},
    {2, 3, "%P%0m"},  // 243 MMDDYYD
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m-%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m-%0d-%0y"},
    {10, 10, "%P%0m-%0d-%Y"},
    {2, 3, "%P%0m"},  // 249 MMDDYYN
    {4, 5, "%P%0m%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 8, "%P%0m%0d%Y"},
    {2, 3, "%P%0m"},  // 253 MMDDYYP
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m.%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m.%0d.%0y"},
    {10, 10, "%P%0m.%0d.%Y"},
    {2, 3, "%P%0m"},  // 259 MMDDYYS
    {4, 4, "%P%0m%0d"},
    {5, 5, "%P%0m/%0d"},
    {6, 7, "%P%0m%0d%0y"},
    {8, 9, "%P%0m/%0d/%0y"},
    {10, 10, "%P%0m/%0d/%Y"},
    {5, 6, "%P%0mM%0y"},  // 265 MMYY
    {7, 32, "%P%0mM%Y"},
    {1, 32, "%P%B"},  // 267 MONNAME
    {1, 32, "%P%m"},  // 268 MONTH
    {5, 6, "%P%ub%0y"},  // 269 MONYY
    {7, 7, "%P%ub%Y"},
    {2, 3, "%P%0d"},  // 271 NLDDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 277 NLDDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 280 NLDDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 281 NLDDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xA"},  // 287 NLDDFDWN
    {1, 32, "%P%xB"},  // 288 NLDDFMN
    {5, 6, "%P%ub%0y"},  // 289 NLDDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 291 NLDDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {3, 8, "%P%a"},  // 295 NLDDFWKX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {2, 3, "%P%0d"},  // 301 NORDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 307 NORDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 310 NORDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 311 NORDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 317 NORDFMN
    {5, 6, "%P%ub%0y"},  // 318 NORDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 320 NORDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {1, 32, "%P%q"},  // 324 QTR
    {3, 32, "%P%r"},  // 325 QTRR
    {2, 3, "%P%0d"},  // 326 SLODFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 332 SLODFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 335 SLODFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 336 SLODFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 342 SLODFMN
    {5, 6, "%P%ub%0y"},  // 343 SLODFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 345 SLODFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {2, 3, "%P%0d"},  // 349 SVEDFDD
    {4, 4, "%P%0d%0m"},
    {5, 5, "%P%0d.%0m"},
    {6, 7, "%P%0d%0m%0y"},
    {8, 9, "%P%0d.%0m.%0y"},
    {10, 10, "%P%0d.%0m.%Y"},
    {5, 6, "%P%0d%ub"},  // 355 SVEDFDE
    {7, 8, "%P%0d%ub%0y"},
    {9, 9, "%P%0d%ub%Y"},
    {1, 32, "%P%w1"},  // 358 SVEDFDN
    {7, 8, "%Z%P%0d%ub%0y"},  // 359 SVEDFDT
    {9, 9, "%Z%P%0d%ub%Y"},
    {10, 12, "%Z%P%0d%ub%0y:%0H"},
    {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
    {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},
    {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
    {1, 32, "%P%xB"},  // 365 SVEDFMN
    {5, 6, "%P%ub%0y"},  // 366 SVEDFMY
    {7, 7, "%P%ub%Y"},
    {3, 8, "%P%u1b"},  // 368 SVEDFWDX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {2, 4, "%P%i"},  // 372 TIME
    {5, 7, "%P%i:%0M"},
    {8, 20, "%P%i:%0M:%0S"},
    {2, 4, "%P%p"},  // 375 TIMEAMPM
    {5, 8, "%P%i %p"},
    {9, 10, "%P%i:%0M %p"},
    {11, 20, "%P%i:%0M:%0S %p"},
    {2, 4, "%P%0H"},  // 379 TOD
    {5, 7, "%P%0H:%0M"},
    {8, 20, "%P%0H:%0M:%0S"},
    {3, 8, "%P%a"},  // 382 WEEKDATE
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %b %d, %0y"},
    {17, 22, "%P%a, %b %d, %Y"},
    {23, 28, "%P%A, %b %d, %Y"},
    {29, 37, "%P%A, %B %d, %Y"},
    {3, 8, "%P%a"},  // 388 WEEKDATX
    {9, 14, "%P%A"},
    {15, 16, "%P%a, %d %u1b %0y"},
    {17, 22, "%P%a, %d %u1b %Y"},
    {23, 28, "%P%A, %d %u1b %Y"},
    {29, 37, "%P%A, %d %B %Y"},
    {1, 32, "%P%w"},  // 394 WEEKDAY
    {3, 8, "%P%b"},  // 395 WORDDATE
    {9, 11, "%P%B"},
    {12, 17, "%P%b %d, %Y"},
    {18, 32, "%P%B %d, %Y"},
    {3, 8, "%P%u1b"},  // 399 WORDDATX
    {9, 11, "%P%B"},
    {12, 17, "%P%d %u1b %Y"},
    {18, 32, "%P%d %B %Y"},
    {2, 3, "%P%0y"},  // 403 YEAR
    {4, 32, "%P%Y"},
    {5, 6, "%P%0yM%0m"},  // 405 YYMM
    {7, 32, "%P%YM%0m"},
    {2, 3, "%P%0y"},  // 407 YYMMDD
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y-%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y-%0m-%0d"},
    {10, 10, "%P%Y-%0m-%0d"},
    {2, 3, "%P%0y"},  // 413 YYMMDDB
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y %0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y %0m %0d"},
    {10, 10, "%P%Y %0m %0d"},
    {2, 3, "%P%0y"},  // 419 YYMMDDC
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y:%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y:%0m:%0d"},
    {10, 10, "%P%Y:%0m:%0d"},
    {2, 3, "%P%0y"},  // 425 YYMMDDD
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y-%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y-%0m-%0d"},
    {10, 10, "%P%Y-%0m-%0d"},
    {2, 3, "%P%0y"},  // 431 YYMMDDN
    {4, 5, "%P%0y%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 8, "%P%Y%0m%0d"},
    {2, 3, "%P%0y"},  // 435 YYMMDDP
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y.%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y.%0m.%0d"},
    {10, 10, "%P%Y.%0m.%0d"},
    {2, 3, "%P%0y"},  // 441 YYMMDDS
    {4, 4, "%P%0y%0m"},
    {5, 5, "%P%0y/%0m"},
    {6, 7, "%P%0y%0m%0d"},
    {8, 9, "%P%0y/%0m/%0d"},
    {10, 10, "%P%Y/%0m/%0d"},
    {5, 6, "%P%0y%ub"},  // 447 YYMON
    {7, 32, "%P%Y%ub"},
    {4, 5, "%P%0yQ%q"},  // 449 YYQ
    {6, 32, "%P%YQ%q"},
    {6, 32, "%P%xyQ%r"},  // 451 YYQR
};

// Returns the position of a name in fmtnamelist, or -1 when it is not there; the result is what
// date_format_rows takes as its index. The name is compared byte by byte, so it has to come in
// upper case and without a width or a point: DATE is found, while date and DATE9. are not.
// Trailing blanks do no harm as long as the whole name stays within 8 characters, since the
// padding would have put blanks there anyway. A result of 0 or more says only that the name is
// listed, not that it has any rows.
int32_t find_date_format(const std::string& name) {
  // The upper limit protects the copy below, which writes to bytes 1 to 8 of the field, so a ninth
  // character would land on the closing null and a longer name would run past the array. An empty
  // name would leave the field all blank and match nothing, so it is turned away before the
  // search.
  if (name.empty() || name.size() > 8) return -1;
  char field[10];
  // The blanks do two jobs. Byte 0 stays blank and matches the leading blank of every entry, and
  // the bytes after a short name pad it just as the table does. Without them the comparison would
  // read bytes that were never set.
  std::memset(field, ' ', 9);
  field[9] = '\0';
  // Copies exactly the characters of the name, without a null, and starts one byte in. DATE
  // becomes a blank, the four letters and four more blanks, the same 9 bytes as its entry in the
  // table.
  std::memcpy(field + 1, name.data(), name.size());
  // The list is in name order.
  int32_t lo = 0, hi = kDateFormatCount - 1;
  // The bounds are both included, so the loop goes on while even one candidate is left and ends
  // once lo passes hi. With the 275 names listed, a search for DATE looks at positions 137
  // (IS8601DZ), 68 (DEUDFDT), 33 (CSYDFMY), 50 (DDMMYYB), 41 (DANDFMN) and then 45, where it
  // matches. Each round removes the middle entry as well as one side, so the range shrinks every
  // time and the loop cannot hang.
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    // Compares the 9 bytes before the null, including the padding. That is what keeps names with a
    // common start apart: DATE differs from DATETIME at the fifth letter, where its field has a
    // blank and the other a T. The sign follows the table entry, so a negative result means the
    // entry sorts before the name that is sought.
    const int c = std::memcmp(fmtnamelist[mid], field, 9);
    if (c == 0) return mid;
    // An entry that sorts before the name moves the lower bound past it, and otherwise the upper
    // bound drops below it. If the sign were read the other way round, the search would walk away
    // from the name and miss entries that are in the list.
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  // Reached when the bounds have crossed, which means that no entry equals the field. The value
  // lies outside the valid positions, and date_format_rows answers it with an empty range, so the
  // two calls can be chained without a test between them.
  return -1;
}

// Gives the rows of the format at position k as a half-open range: a caller walks templateinfo
// from first up to, but not including, end, and picks the row whose widths cover the one wanted.
// For DATE, k is 45 and the range is 53 to 57, four rows. A listed name without rows gives two
// equal values, such as 57 and 57 for DATEAMPM, so the walk does nothing. The last name has no
// successor in startlist, and its end is therefore the total number of rows. Both pointers are
// written on every call and must not be null.
void date_format_rows(int32_t k, int32_t* first, int32_t* end) {
  *first = *end = 0;
  // Both outputs have been set to 0 by now, so a position out of range leaves the empty range 0 to
  // 0 rather than old values from the caller. The check also guards the reads of startlist below.
  // An unknown name and a known one without rows both come out empty, so a caller that must tell
  // them apart has to look at the result of find_date_format instead.
  if (k < 0 || k >= kDateFormatCount) return;
  *first = startlist[k];
  *end = k + 1 < kDateFormatCount ? startlist[k + 1] : kTemplateRowCount;
}
