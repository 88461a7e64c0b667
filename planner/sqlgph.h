// The graph toolkit: graphs of n numbered vertices with weighted edges in per-vertex
// adjacency lists (lists of the list toolkit), with edge lookup, searches and the split
// into connected components, reached through one table of routines (`graph_ops`).
#pragma once
#include <cstdint>

#include "planner/sqllst.h"

struct SQLGCB;
namespace qen {
struct host_pool;
}

struct graph_vertex {
  int32_t depth;
  int32_t parent;  // 0x80000001: none
  int32_t spare[2];
};

struct graph_edge {
  int32_t weight;  // 1 .. 0x7FFFFFFE
  int32_t target;
  void* data;      // the caller's, null when made
  qen::host_pool* pool;
};

// A graph (made by init_graph) or one of its connected components (made by
// find_connecteds: no vertex records, the graph's adjacency lists, and a vertex map).
struct graph {
  int32_t kind;  // 1 undirected
  int32_t count;
  graph_vertex* vertices;
  list_node** lists;
  SQLGCB* gcb;
  qen::host_pool* pool;
  int32_t* map;  // component: its vertices' numbers in the graph, ascending
};

using graph_release = void (*)(SQLGCB* gcb, struct graph_ops* ops, void** data);
using graph_visit = int32_t (*)(void* first_edge);

struct graph_ops {
  int32_t (*init_graph)(SQLGCB* gcb, graph_ops* ops, graph** out, int32_t n, int32_t kind);
  int32_t (*destroy_graph)(SQLGCB* gcb, graph_ops* ops, graph** g, graph_release release);
  void* (*gphmem)(SQLGCB* gcb, qen::host_pool* pool, int32_t size);
  int32_t (*isadjacent)(graph_ops* ops, graph* g, int32_t u, int32_t v);
  int32_t (*add_edge)(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t u, int32_t v, int32_t weight, graph_edge** out);
  int32_t (*delete_edge)(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t u, int32_t v,
                         void (*release)(SQLGCB* gcb, void* data));
  int32_t (*get_p_edgedata)(graph_ops* ops, graph* g, int32_t u, int32_t v, graph_edge** out);
  int32_t (*traverse_graph)(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t mode, graph_visit visit);
  list_node* (*edge_iterator)(graph_ops* ops, graph* g, int32_t u, list_node* after);
  int32_t (*find_connecteds)(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t* count, list_node** components);
  int32_t (*free_connecteds)(SQLGCB* gcb, graph_ops* ops, list_node** components);
  int32_t (*graph_size)(graph_ops* ops, graph* g, int32_t* vertices, int32_t* edges);
  int32_t (*subgraph_size)(graph_ops* ops, graph* g, int32_t* vertices, int32_t* edges);
  list_ops* lists;
  int32_t (*in_degree)(graph_ops* ops, graph* g, int32_t v, int32_t* out);
  int32_t (*out_degree)(graph_ops* ops, graph* g, int32_t v, int32_t* out);
  int32_t (*b_first_search)(graph_ops* ops, graph* g, int32_t start, int32_t* marks, graph_visit visit);
  int32_t (*d_first_search)(graph_ops* ops, graph* g, int32_t start, int32_t* marks, graph_visit visit);
};

// Fills the list table, then the graph table (whose list entry points at it).
void sqlgphi(graph_ops* table, list_ops* lists);
