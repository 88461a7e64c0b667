// The hash join's magic set: the distinct values of one character join key, collected
// while the build side is read, handed to a table-scan probe input as an IN list.
#pragma once
#include <cstdint>

struct QxSt;
struct SQLGCB;
struct keyed_dict;
struct sql_node;
struct sql_symbol;

// The key whose values are collected: the probe column and where the build row holds
// the build column.
struct magic_key {
  sql_symbol* probe;
  int32_t build_offset;
  int16_t length;
  int16_t type;  // 2, character
  int32_t zero;
};

inline constexpr int32_t kMagicLimit = 250;
inline constexpr int32_t kMagicOverflow = 0x7FFFFFFF;

struct magic_set {
  keyed_dict* dict;  // null until the first value
  int32_t key_length;
  magic_key* key;
  char* values;      // limit x key length bytes
  int32_t limit;
  int32_t collected; // kMagicOverflow once more than the limit were seen
  int32_t armed;
  sql_node* tree;    // the WHERE handed to the probe scan, until the next reset
};

// One join key as the hash join sees it: the probe column's leaf and the build column's
// place in the build row.
struct magic_candidate {
  sql_node* probe_leaf;
  int32_t build_offset;
  int32_t build_length;
  int32_t character;  // 1 when the build column is character
};

// Arms the magic set when the probe input is a table scan of a table whose engine takes
// it; the key is the character key with the longest build column (the first of a tie).
void do_magicSet(QxSt* join, magic_set* m, sql_node* probe, const magic_candidate* keys, int32_t count);
// Feeds one build row: 0, or -3 when the dictionary refuses an insert.
int32_t magic_collect(SQLGCB* gcb, magic_set* m, const char* build_row);
// Whether the collected values may be applied to the probe scan in this run.
inline bool magic_applies(const magic_set* m) { return m->armed != 0 && m->collected <= m->limit; }
// The probe scan's extra WHERE: the key column IN the sorted values, or the missing
// literal (no row) when none was collected.
sql_node* do_inClause(SQLGCB* gcb, magic_set* m);
// Sorts pointers to values of one length, ascending by unsigned bytes.
void Shellsort(char** values, int32_t low, int32_t high, int32_t length);
// Before the join runs again: the values are forgotten and the WHERE given back (0, or -3).
int32_t magic_reset(SQLGCB* gcb, magic_set* m);
// At term: the dictionary ends and the WHERE is given back (0, or -3).
int32_t magic_end(SQLGCB* gcb, magic_set* m);
