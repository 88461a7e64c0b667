// The view engine's routines behind the engine vector.
#pragma once
#include <cstdint>

#include "host/abi/esql_engine.h"

struct sql_node;
namespace qen {
struct host_pool;
}

// The host's global pool: the vector, the library nodes and the option blocks live there.
qen::host_pool* es_global_pool();

int32_t eshterm(qen::esql::engine_vector* vector);
int32_t eshlasg(qen::esql::engine_vector* vector, const char* libref, const char* engine, const char** option_text,
                int32_t* option_length, int32_t ignored, int32_t* flag_word);
int32_t eshldas(qen::esql::engine_vector* vector, const char* libref);
qen::esql::eng_lib_node* eszlib(qen::esql::eng_lib_node* head, const char* libref);
int32_t espars(void* ignored1, void* ignored2, void* scanner, int32_t* token_count,
               qen::esql::open_request_options* request);
int32_t espfre();

// Opening, closing and information (the open view has its own control block).
int32_t esoopen(qen::esql::engine_vector* vector, qen::esql::open_record* record, qen::esql::open_request* request);
int32_t esoclos(qen::esql::open_record* record, int32_t flags);
int32_t esoinfo(qen::esql::open_record* record, int32_t item, void* out);
int32_t esoropn(qen::esql::open_record* record, uint32_t mode);
int32_t esoordr(qen::esql::open_record* record, int32_t word, int32_t count, const int32_t* columns, int32_t last);
// Row requests.
int32_t esoget(qen::esql::row_request* request);
int32_t esonote(qen::esql::row_request* request);
int32_t esopnt(qen::esql::row_request* request);
// Changing rows through a view opened for update.
int32_t esoadd(qen::esql::row_request* request);
int32_t esoupd(qen::esql::row_request* request);
int32_t esodel(qen::esql::open_record* record);
int32_t esoforc(qen::esql::open_record* record);
int32_t esoreca(qen::esql::open_record* record, void* row);
// WHERE push-down into an open view.
int32_t esowset(qen::esql::open_record* record, sql_node* tree);
// The column list of an open view.
int32_t esvprjl(qen::esql::open_record* record, qen::esql::esvprjl_callback callback, void* host_data);
int32_t esvprjd();
int32_t esvprje(qen::esql::open_record* record, int32_t* out);
int32_t esvnamf(qen::esql::open_record* record, int32_t flags);
int32_t esvallv(qen::esql::open_record* record);
// The SQL statement interface: fills the caller's interface table.
int32_t esptest(qen::esql::interface_table* table);
