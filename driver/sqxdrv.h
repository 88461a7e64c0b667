// The driver's own routines as the rest of the driver module (and its unit tests) call
// them directly. Other modules reach the exported ones through host/abi/m477_sqx.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/sqlgcb.h"
#include "records/stat_entry.h"

struct sql_node;
struct sql_symbol;
struct char_descriptor;
struct format_spec;
struct step_column;

// Codes of the host and of this system.
inline constexpr uint32_t kCodeMask = 0x803FFFFFu;
inline constexpr int32_t kOutOfMemoryCode = static_cast<int32_t>(0x80000803u);
inline constexpr uint32_t kNoteBit = 0x10000000u;
inline constexpr uint32_t kInfoCode = 0x210B0u;

// Statement kinds.
enum : int32_t {
  K_SSEL = 600, K_SDRP = 601, K_SALT = 602, K_SCRE = 603, K_SDES = 604, K_SUPD = 605,
  K_SDEL = 606, K_SINS = 607, K_SVW = 608, K_SVAL = 609, K_SGRT = 610, K_SSET = 611,
  K_SCMT = 612, K_SRBK = 613, K_SCON = 614, K_SDIS = 615, K_SEXE = 616,
  K_CTBL = 657, K_CAS = 663,
};
// Node kinds the driver's tree services look at.
enum : int32_t {
  K_LITN = 2, K_LITC = 3, K_STAR = 5, K_LABL = 10, K_SYM = 14, K_FUNC = 21, K_LEAF_HIGH = 35,
  K_CONC = 300, K_SWIT = 310, K_FLST = 320,
};

// Statement loop and dispatch.
int32_t sqlloop(SQLGCB* gcb, int32_t allow_syntax_check);
void process_sql(SQLGCB* gcb);
int32_t save_tree(SQLGCB* gcb);
void set_macros(SQLGCB* gcb, int64_t rows, int64_t checks, int64_t fetched, uint32_t status);
void setit(SQLGCB* gcb, const char* name, int32_t name_length, int64_t value);
int32_t stmt_rc(uint32_t status);
void sqlclos(SQLGCB* gcb, int32_t flags);
void sqlclof(SQLGCB* gcb, int32_t flags);

// Procedure and statement lifecycle.
void sqlinit(SQLGCB* gcb);
void sqlterm(SQLGCB* gcb);
// Embedded submission (a host component's own SQL text through the statement loop).
struct SQESUB;
SQESUB* sqesubi(qen::host_task* task);
int32_t sqesub(SQESUB* block, void* input_file);
int32_t sqesubx(SQESUB* block);
void sqesubt(SQESUB* block);
void sqlsti(SQLGCB* gcb);
void sqlstt(SQLGCB* gcb);
int32_t yield_interval(int32_t v);
void end_stmt_bracket(SQLGCB* gcb, bool commit);
bool stmt_keeps_changes(const SQLGCB* gcb);

// Memory, return codes and debug switches.
void* sqlmem(SQLGCB* gcb, int32_t size, int32_t flags);
void* sqsmem(SQLGCB* gcb, int32_t size, int32_t flags);
[[noreturn]] void sqlmxit(SQLGCB* gcb);
int32_t sqlxver(int32_t code);
namespace qen::ds {
struct handle;
}
// Before a table handle closes: the rows it fetched from an external database (a table
// of a DBMS library) count in the statement's SQLXOBS.
void sqlxcnt(SQLGCB* gcb, ::qen::ds::handle* h);
int32_t sqlxvmm(SQLGCB* gcb, int32_t code);
int32_t sqldbg(SQLGCB* gcb, const char* word);
int32_t sqldbgi(SQLGCB* gcb, const char* word, int32_t fallback);
int32_t sqlxelr(SQLGCB* gcb);
int32_t sqlr2bg(SQLGCB* gcb, int32_t record_length, int32_t room);
void sqfncrc(sql_symbol* function, int32_t code);

// Tree child access and copying.
sql_node* sqwget(sql_node* node, int32_t i);
// PUT of a number or a character value through the call's format (driver/sqxputn.cpp).
int32_t sqxputn(sql_node* call, sql_symbol* symbol, void* unused, double number, char_descriptor* result);
int32_t sqxputc(sql_node* call, sql_symbol* symbol, const char_descriptor* text, char_descriptor* result);
// INPUT of a text into a number or a text through the call's informat, read with the
// call's written width and decimals (driver/sqxinput.cpp).
int32_t inputnum(sql_node* call, sql_symbol* symbol, const format_spec* written, const char_descriptor* text,
                 double* result);
int32_t inputchar(sql_node* call, sql_symbol* symbol, const format_spec* written, const char_descriptor* text,
                  char_descriptor* result);
void* sqlsetx(sql_node* node, void* pointer);
void* sqlgetx(sql_node* node);
void sqlcopo(const sql_node* source, sql_node* target);
void sqlcpyt(SQLGCB* gcb, sql_node* source_parent, int32_t source_index, sql_node* target_parent,
             int32_t target_index);
int32_t sqlcexp(sql_node* node);
sql_node* walk_syma(sql_node* node);
int32_t host_compare(double a, double b);

// Names and blotted connection options.
void sqlpma(SQLGCB* gcb, int32_t keep_case, int32_t length, const char* name);
void sqlplm(SQLGCB* gcb, const char* libref, int32_t member_length, const char* member, const char* display,
            int32_t display_length);
void sqlpfn3(SQLGCB* gcb, const char* libref, const char* name, int32_t length, char* record);
int32_t library_keeps_case(SQLGCB* gcb, const char* libref, int32_t* code);
// The pass-through node is an EXTL leaf: its DBMS name and option text.
int32_t sqlblot(SQLGCB* gcb, int32_t indent, const sql_node* node, int32_t new_line, int32_t comment);

// Row values, utility files, small tests.
int32_t sqxcmp2(const void* a, const void* b, int32_t length_a, int32_t length_b, int32_t type);
int32_t sqxcseq(SQLGCB* gcb, const void* a, const void* b, int32_t length_a, int32_t length_b, int32_t type);
int32_t xlat_compare(SQLGCB* gcb, const char* a, int32_t length_a, const char* b, int32_t length_b);
int32_t sqlisp2(uint32_t value);
namespace qen::ds {
struct handle;
}
int32_t sqlnrao(uint32_t open_flags, const qen::ds::handle* table);
int32_t sqlxodn(SQLGCB* gcb, qen::ds::handle* table, char* buffer, int32_t plain);
void sqldquo(SQLGCB* gcb, qen::ds::handle* table, uint32_t open_flags);
int32_t sqxclom(SQLGCB* gcb, qen::ds::handle* table, int32_t close_flags, int64_t row_count, int32_t plain);
int32_t sqxcbuf(const void* row_a, const void* row_b, const step_column* columns, int32_t count);
int32_t sqxmbuf(void* row, const step_column* columns, int32_t count);
struct QxSt;
void sqxdst(QxSt* step);
void sqxdbuf(const char* title, const step_column* columns, int32_t count, const void* row);
struct value_cell;
void sqxdval(const char* title, const value_cell* cell);
namespace qen::ds {
struct var_desc;
}
int32_t sqxnmst(SQLGCB* gcb, const step_column* column, qen::ds::var_desc* d);
void sqxdump(const char* title, const void* address, int32_t length);
open_file_entry* sqxcfil(SQLGCB* gcb, void* handle);
int32_t sqxcopn(SQLGCB* gcb, void** handle);
int32_t sqxcclo(SQLGCB* gcb, void** handle, int32_t flags);

// Summary statistics and timing.
extern const stat_entry stattab[21];
int32_t sqlstat(sql_node* call);
const stat_entry* sqlstnm(int32_t classified);
int32_t sqlstss(int32_t classified);
int32_t sqltime(int32_t* first, int32_t* second, const char* label, int32_t flags);
