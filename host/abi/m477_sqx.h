// Module 477, the driver and executor: the slots of its export table with their exact
// signatures, for the other modules' import stubs. The driver itself calls its routines
// directly and never includes this list. Entries are added as the routines are built.
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

namespace qen::ds {
// Names the types the export list passes by pointer, so a module can include the list without
// their full definitions. Each X entry gives module, slot, return type, name, a parenthesised
// parameter list and the matching argument list. The slot comes from the entry's second field, not
// from its position: 55 to 57 stand before 15, and 2 to 9 follow 84. A new entry therefore needs a
// slot number no other entry uses, and its argument list must repeat the parameter names in the
// same order.
struct handle;
// Used by sqxnmst alone, which takes a const step_column beside a writable var_desc. This type and
// handle belong to qen::ds, so the entries spell them ::qen::ds::. A global struct of the same
// name would be a different type, and its pointers would not convert.
struct var_desc;
}
// From here on the names are global, because the entries write them unqualified and the stubs are
// declared outside any namespace. Moving one into qen would leave the unqualified uses without a
// declaration. An includer with only this declaration can hold and pass on an SQLGCB pointer, but
// cannot read a field, take the size or create one.
struct SQLGCB;
// Two ways of addressing a node appear in the list. Most entries take the node itself, while
// sqlcpyt takes a parent and an index for both source and target. sqwget links the two forms: it
// takes a node and an index and returns a node pointer. A const node, as in sqlblot and the source
// of sqlcopo, marks an argument that is not written through that pointer.
struct sql_node;
// Passed by sqxputn and sqxputc next to the calling node, and by sqfncrc together with a code.
// None of these parameters is const, so a caller must have a writable symbol to hand over.
struct sql_symbol;
// In sqxputc this type serves both directions: the text to put is const and the result is
// writable. sqxputn takes its value as a double instead, yet still has a char_descriptor for the
// result, so both calls need one supplied by the caller.
struct char_descriptor;
// Only returned, by sqxcfil, which is given the handle as a plain void pointer. The compiler
// therefore cannot check what kind of handle a caller passes there.
struct open_file_entry;
// sqxstep returns a pointer to this type, and sqxexpr, sqxdst, sqxbini and sqzbini take one. The
// buffer routines thus start from a step, while their later calls need only the paged_buffer
// pointer.
struct QxSt;
// Passed only to sqxpaus, as a writable pointer beside a separate 64-bit limit. The limit goes by
// value, so a change the routine makes to it cannot reach the caller, unlike a change to the
// counter.
struct limit_counter;
// sqxdbuf and sqxmbuf take a column array with its count, since a bare pointer carries no length;
// sqxnmst takes one column and no count. The row differs too: const for sqxdbuf, writable for
// sqxmbuf.
struct step_column;
// Repeats the declaration above. C++ allows a struct to be declared any number of times, and both
// lines name the same type, so this one adds nothing and needs no matching change elsewhere.
struct QxSt;
// sqlstnm returns this as a pointer to const, so callers may read an entry but not alter it.
// sqlstss takes the same classified number and returns an integer instead of an entry.
struct stat_entry;         // records/stat_entry.h
// Returned by sqxdcre, which receives the key and value lengths as two separate integers. Both are
// int32_t, so swapping them compiles without complaint; the key length comes first.
struct keyed_dict;         // driver/sqxinterp.h
// Shared by two families of routines, sqxb in slots 2 to 9 and sqzb in slots 60 to 70. Because
// both use this one type, the compiler does not notice a buffer from sqxbini being given to an
// sqzb routine. sqzbtrm is looser still: it takes a void pointer and so accepts a pointer to any
// object type.
struct paged_buffer;       // driver/sqxbuf.h

// clang-format off
#define QEN_M477_SERVICES(X)                                                                              \
  X(477, 10, open_file_entry*, sqxcfil, (SQLGCB * gcb, void* handle), (gcb, handle))                       \
  X(477, 11, int32_t, sqxclom, (SQLGCB * gcb, ::qen::ds::handle* table, int32_t close_flags, int64_t row_count, \
                                int32_t plain), (gcb, table, close_flags, row_count, plain))               \
  X(477, 12, int32_t, sqxcmp2, (const void* a, const void* b, int32_t length_a, int32_t length_b,          \
                                int32_t type), (a, b, length_a, length_b, type))                           \
  X(477, 13, void, sqxdbuf, (const char* title, const step_column* columns, int32_t count, const void* row), \
    (title, columns, count, row))                                                                          \
  X(477, 14, keyed_dict*, sqxdcre, (SQLGCB * gcb, int32_t key_length, int32_t value_length),              \
    (gcb, key_length, value_length))                                                                       \
  X(477, 16, int32_t, sqxexpr, (QxSt * step, sql_node * root), (step, root))                               \
  X(477, 17, int32_t, sqxmbuf, (void* row, const step_column* columns, int32_t count), (row, columns, count)) \
  X(477, 18, int32_t, sqxnmst, (SQLGCB * gcb, const step_column* column, ::qen::ds::var_desc* d),         \
    (gcb, column, d))                                                                                      \
  X(477, 21, int32_t, sqlblot, (SQLGCB * gcb, int32_t indent, const sql_node* node,                     \
                                int32_t new_line, int32_t comment), (gcb, indent, node, new_line, comment)) \
  X(477, 22, int32_t, sqlcexp, (sql_node * node), (node))                                                \
  X(477, 23, void, sqlclof, (SQLGCB * gcb, int32_t flags), (gcb, flags))                                   \
  X(477, 24, void, sqlclos, (SQLGCB * gcb, int32_t flags), (gcb, flags))                                   \
  X(477, 25, void, sqlcopo, (const sql_node* source, sql_node* target), (source, target))                  \
  X(477, 26, void, sqlcpyt, (SQLGCB * gcb, sql_node * source_parent, int32_t source_index,                  \
                             sql_node * target_parent, int32_t target_index),                               \
    (gcb, source_parent, source_index, target_parent, target_index))                                       \
  X(477, 27, int32_t, sqldbg, (SQLGCB * gcb, const char* word), (gcb, word))                               \
  X(477, 28, void, sqldquo, (SQLGCB * gcb, ::qen::ds::handle* table, uint32_t open_flags),               \
    (gcb, table, open_flags))                                                                              \
  X(477, 29, void*, sqlgetx, (sql_node * node), (node))                                                    \
  X(477, 30, void, sqlinit, (SQLGCB * gcb), (gcb))                                                         \
  X(477, 31, int32_t, sqlisp2, (uint32_t value), (value))                                                  \
  X(477, 32, int32_t, sqlloop, (SQLGCB * gcb, int32_t allow_syntax_check), (gcb, allow_syntax_check))      \
  X(477, 33, void*, sqlmem, (SQLGCB * gcb, int32_t size, int32_t flags), (gcb, size, flags))               \
  X(477, 34, void, sqlmxit, (SQLGCB * gcb), (gcb))                                                         \
  X(477, 35, int32_t, sqlnrao, (uint32_t open_flags, const ::qen::ds::handle* table), (open_flags, table)) \
  X(477, 36, void, sqlpfn3, (SQLGCB * gcb, const char* libref, const char* name, int32_t length,           \
                             char* record), (gcb, libref, name, length, record))                           \
  X(477, 37, void, sqlplm, (SQLGCB * gcb, const char* libref, int32_t member_length, const char* member,   \
                            const char* display, int32_t display_length),                                  \
    (gcb, libref, member_length, member, display, display_length))                                         \
  X(477, 38, void, sqlpma, (SQLGCB * gcb, int32_t keep_case, int32_t length, const char* name),            \
    (gcb, keep_case, length, name))                                                                        \
  X(477, 39, int32_t, sqlr2bg, (SQLGCB * gcb, int32_t record_length, int32_t room),                       \
    (gcb, record_length, room))                                                                            \
  X(477, 40, void*, sqlsetx, (sql_node * node, void* pointer), (node, pointer))                            \
  X(477, 41, int32_t, sqlstat, (sql_node * call), (call))                                                  \
  X(477, 42, void, sqlsti, (SQLGCB * gcb), (gcb))                                                          \
  X(477, 43, const stat_entry*, sqlstnm, (int32_t classified), (classified))                              \
  X(477, 44, int32_t, sqlstss, (int32_t classified), (classified))                                         \
  X(477, 45, void, sqlstt, (SQLGCB * gcb), (gcb))                                                          \
  X(477, 46, void, sqlterm, (SQLGCB * gcb), (gcb))                                                         \
  X(477, 47, int32_t, sqltime, (int32_t* first, int32_t* second, const char* label, int32_t flags),        \
    (first, second, label, flags))                                                                         \
  X(477, 48, int32_t, sqlxver, (int32_t code), (code))                                                     \
  X(477, 49, int32_t, sqlxvmm, (SQLGCB * gcb, int32_t code), (gcb, code))                                  \
  X(477, 50, sql_node*, sqwget, (sql_node * node, int32_t i), (node, i))                                   \
  X(477, 85, int32_t, sqxputn, (sql_node * call, sql_symbol * symbol, void* unused, double number,         \
                                char_descriptor* result), (call, symbol, unused, number, result))          \
  X(477, 86, int32_t, sqxputc, (sql_node * call, sql_symbol * symbol, const char_descriptor* text,         \
                                char_descriptor* result), (call, symbol, text, result))                    \
  X(477, 87, void*, sqxsig, (), ())                                                                        \
  X(477, 55, int32_t, sqlxodn, (SQLGCB * gcb, ::qen::ds::handle* table, char* buffer, int32_t plain),      \
    (gcb, table, buffer, plain))                                                                           \
  X(477, 56, void, sqfncrc, (sql_symbol * function, int32_t code), (function, code))                      \
  X(477, 57, void, sqxdst, (QxSt * step), (step))                                                        \
  X(477, 15, int32_t, sqxexec, (SQLGCB * gcb, int32_t flags, int32_t operation), (gcb, flags, operation))  \
  X(477, 19, int32_t, sqxpaus, (SQLGCB * gcb, const char* prompt, int64_t limit, limit_counter* counter),  \
    (gcb, prompt, limit, counter))                                                                         \
  X(477, 20, QxSt*, sqxstep, (SQLGCB * gcb, sql_node * node), (gcb, node))                                 \
  X(477, 58, int32_t, sqxintc, (SQLGCB * gcb), (gcb))                                                      \
  X(477, 59, void, sqxtrce, (const char* name, const char* action), (name, action))                        \
  X(477, 84, void*, sqsmem, (SQLGCB * gcb, int32_t size, int32_t flags), (gcb, size, flags)) \
  X(477, 2, paged_buffer*, sqxbini, (QxSt * step, int32_t frames, int32_t* data_size), (step, frames, data_size)) \
  X(477, 3, int32_t, sqxbnot, (paged_buffer * buffer), (buffer)) \
  X(477, 4, void*, sqxbpnt, (paged_buffer * buffer, int32_t page), (buffer, page)) \
  X(477, 5, int32_t, sqxbsiz, (SQLGCB * gcb), (gcb)) \
  X(477, 6, void, sqxbtrm, (paged_buffer * buffer), (buffer)) \
  X(477, 7, void*, sqxbw1, (paged_buffer * buffer, int32_t spill_allowed), (buffer, spill_allowed)) \
  X(477, 8, void*, sqxbwnx, (paged_buffer * buffer), (buffer)) \
  X(477, 9, void, sqxbwrt, (paged_buffer * buffer), (buffer)) \
  X(477, 60, paged_buffer*, sqzbini, (QxSt * step, int32_t frames, int32_t* data_size), (step, frames, data_size)) \
  X(477, 61, int32_t, sqzbnot, (paged_buffer * buffer), (buffer)) \
  X(477, 62, void*, sqzbpnt, (paged_buffer * buffer, int32_t page), (buffer, page)) \
  X(477, 63, void*, sqzbr1, (paged_buffer * buffer), (buffer)) \
  X(477, 64, void*, sqzbrnx, (paged_buffer * buffer), (buffer)) \
  X(477, 65, int32_t, sqzbsiz, (SQLGCB * gcb), (gcb)) \
  X(477, 66, void, sqzbtrm, (void* buffer), (buffer)) \
  X(477, 67, void*, sqzbw1, (paged_buffer * buffer, int32_t spill_allowed), (buffer, spill_allowed)) \
  X(477, 68, void, sqzbwfn, (paged_buffer * buffer), (buffer)) \
  X(477, 69, void*, sqzbwnx, (paged_buffer * buffer), (buffer)) \
  X(477, 70, void, sqzbwrt, (paged_buffer * buffer), (buffer)) \
  X(477, 71, void, sqzmcl2, (SQLGCB * gcb, int32_t flags), (gcb, flags)) \
  X(477, 72, void, sqzmclo, (SQLGCB * gcb), (gcb)) \
  X(477, 73, void*, sqzmem, (SQLGCB * gcb), (gcb)) \
  X(477, 74, void, sqzmend, (SQLGCB * gcb), (gcb)) \
  X(477, 75, void, sqzmfre, (SQLGCB * gcb, void* page), (gcb, page)) \
  X(477, 76, int32_t, sqzmget, (SQLGCB * gcb, void* page, int32_t slot), (gcb, page, slot)) \
  X(477, 77, void, sqzmini, (SQLGCB * gcb), (gcb)) \
  X(477, 78, int32_t, sqzmopn, (SQLGCB * gcb), (gcb)) \
  X(477, 79, int32_t, sqzmput, (SQLGCB * gcb, const void* page), (gcb, page)) \
  X(477, 80, int32_t, sqzmrls, (SQLGCB * gcb, int32_t slot, int32_t release), (gcb, slot, release)) \
  X(477, 81, int32_t, sqzmrsv, (SQLGCB * gcb), (gcb)) \
  X(477, 82, int32_t, sqzmsiz, (SQLGCB * gcb), (gcb)) \
  X(477, 83, int32_t, sqzmwrt, (SQLGCB * gcb, const void* page, int32_t slot), (gcb, page, slot))
// clang-format on

QEN_DECLARE_STUBS(QEN_M477_SERVICES)
