// The graph toolkit (`sqlgphi` and its routines). A graph keeps all its records in a
// pool of its own, deleted with the graph; the adjacency-list nodes come from the
// statement pool through the list toolkit. A split into components shares the graph's
// adjacency lists and renumbers their edges to each component's own numbering, so a
// graph that was split is used through its components from then on.
#include "planner/sqlgph.h"

#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"

namespace {

// As a signed value this is -2147483647, so it can never equal a vertex number, which is 0 or
// more.
constexpr int32_t kNoParent = static_cast<int32_t>(0x80000001u);

bool bad(const graph* g, int32_t v) { return g == nullptr || v < 0 || v >= g->count; }

// Every block comes back zeroed, and the callers rely on it: a new edge starts with null data,
// marks start at 0, and a component's `vertices` stays null. The memset follows sqlmxit directly,
// so an allocation failure must not return from that call.
void* gphmem(SQLGCB* gcb, qen::host_pool* pool, int32_t size) {
  void* block = pool->methods->allocate(pool, static_cast<size_t>(size), 0x2000);
  if (block == nullptr) sqlmxit(gcb);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

// The caller passes the same size it gave gphmem, recomputed from the record type or from `count`;
// a graph's count must therefore not change while its blocks are held.
void give_back(qen::host_pool* pool, void* block, int32_t size) {
  if (block != nullptr) pool->methods->release(pool, block, static_cast<size_t>(size), 0);
}

// Vertex numbers are checked to be 0 or more before they become targets or keys, so the
// subtraction cannot overflow.
int32_t cmp_vertex(const void* key, const void* datum) {
  return static_cast<const graph_edge*>(key)->target - static_cast<const graph_edge*>(datum)->target;
}

// Only `target` is set in the key because cmp_vertex looks at nothing else. `node`, when wanted,
// receives the list node that delete_arb needs; on a miss it is left untouched.
graph_edge* find_edge(graph_ops* ops, graph* g, int32_t u, int32_t v, list_node** node) {
  graph_edge key{};
  key.target = v;
  list_node* found = nullptr;
  if (ops->lists->find_key(g->lists[u], &key, &cmp_vertex, &found) != 0) return nullptr;
  if (node != nullptr) *node = found;
  return static_cast<graph_edge*>(found->datum);
}

int32_t init_graph(SQLGCB* gcb, graph_ops* ops, graph** out, int32_t n, int32_t kind) {
  qen::host_pool* pool = nullptr;
  if (xmpoolc(&pool, 2048, 2048, 2) < 0 || pool == nullptr) return -1;
  auto* g = static_cast<graph*>(gphmem(gcb, pool, static_cast<int32_t>(sizeof(graph))));
  g->kind = kind;
  g->count = n;
  g->gcb = gcb;
  g->pool = pool;
  // A graph of no vertices still gets one-element arrays, so neither allocation asks for zero
  // bytes.
  const int32_t m = n > 0 ? n : 1;
  g->vertices = static_cast<graph_vertex*>(gphmem(gcb, pool, static_cast<int32_t>(sizeof(graph_vertex)) * m));
  g->lists = static_cast<list_node**>(gphmem(gcb, pool, static_cast<int32_t>(sizeof(list_node*)) * m));
  for (int32_t i = 0; i < n; ++i) ops->lists->init_list(&g->lists[i]);
  *out = g;
  return 0;
}

int32_t destroy_graph(SQLGCB* gcb, graph_ops* ops, graph** gp, graph_release release) {
  graph* g = *gp;
  if (g == nullptr) return 0;
  for (int32_t v = 0; v < g->count; ++v) {
    // The caller's data has to be released while the edges can still be read, before their list
    // and then the pool go. The callback gets the address of the data pointer, not the pointer
    // itself.
    if (release != nullptr)
      for (list_node* n = g->lists[v]; n != nullptr; n = n->next) release(gcb, ops, &static_cast<graph_edge*>(n->datum)->data);
    // List nodes live outside the graph's pool and must be returned list by list. No callback is
    // passed for the edges, since they vanish with the pool below.
    ops->lists->destroy_list(gcb, &g->lists[v], nullptr);
  }
  const int32_t r = xmpoold(g->pool);
  *gp = nullptr;
  return r;
}

int32_t isadjacent(graph_ops* ops, graph* g, int32_t u, int32_t v) {
  if (bad(g, u) || bad(g, v)) return 0;
  return find_edge(ops, g, u, v, nullptr) != nullptr ? 1 : 0;
}

graph_edge* new_edge(SQLGCB* gcb, graph* g, int32_t weight, int32_t target) {
  auto* e = static_cast<graph_edge*>(gphmem(gcb, g->pool, static_cast<int32_t>(sizeof(graph_edge))));
  e->weight = weight;
  e->target = target;
  e->pool = g->pool;
  return e;
}

// An undirected edge is stored as two records: adding 0-2 with weight 5 puts target 2 in list 0
// and target 0 in list 2. `out` gets only the first record, so data set through it is not seen
// from the other end. Existing edges are not looked for, so a repeated call adds a parallel edge.
int32_t add_edge(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t u, int32_t v, int32_t weight, graph_edge** out) {
  if (bad(g, u) || bad(g, v) || weight < 1 || weight == 0x7FFFFFFF) return -1;
  graph_edge* e = new_edge(gcb, g, weight, v);
  ops->lists->insert_back(gcb, &g->lists[u], e);
  if (out != nullptr) *out = e;
  if (g->kind == 1) ops->lists->insert_back(gcb, &g->lists[v], new_edge(gcb, g, weight, u));
  return 0;
}

int32_t delete_edge(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t u, int32_t v, void (*release)(SQLGCB*, void*)) {
  if (bad(g, u) || bad(g, v)) return -1;
  list_node* node = nullptr;
  graph_edge* e = find_edge(ops, g, u, v, &node);
  if (e == nullptr) return -1;
  if (release != nullptr) release(gcb, e->data);
  ops->lists->delete_arb(gcb, &g->lists[u], node);
  give_back(g->pool, e, static_cast<int32_t>(sizeof *e));
  if (g->kind != 1 || u == v) return 0;
  // The opposite record has its own data pointer, so `release` runs once for each of the two
  // records.
  e = find_edge(ops, g, v, u, &node);
  if (e == nullptr) return -1;
  if (release != nullptr) release(gcb, e->data);
  ops->lists->delete_arb(gcb, &g->lists[v], node);
  give_back(g->pool, e, static_cast<int32_t>(sizeof *e));
  return 0;
}

// The edge handed out is the graph's own record, not a copy; it is valid until the edge or the
// graph is deleted.
int32_t get_p_edgedata(graph_ops* ops, graph* g, int32_t u, int32_t v, graph_edge** out) {
  *out = nullptr;
  if (bad(g, u) || bad(g, v)) return -1;
  graph_edge* e = find_edge(ops, g, u, v, nullptr);
  if (e == nullptr) return -1;
  *out = e;
  return 0;
}

int32_t visit_vertex(graph* g, int32_t v, graph_visit visit) {
  if (visit == nullptr) return 0;
  list_node* first = g->lists[v];
  return visit(first != nullptr ? first->datum : nullptr);
}

// The vertex is marked on entry, before its edges are followed, which is what ends the recursion
// on a cycle. A -1 from `visit` unwinds through all levels. Depths count on from whatever the
// start vertex already holds.
int32_t d_first_search(graph_ops* ops, graph* g, int32_t start, int32_t* marks, graph_visit visit) {
  if (bad(g, start)) return -1;
  marks[start] = 1;
  if (visit_vertex(g, start, visit) == -1) return -1;
  for (list_node* n = g->lists[start]; n != nullptr; n = n->next) {
    const int32_t t = static_cast<graph_edge*>(n->datum)->target;
    if (t < 0 || t >= g->count || marks[t]) continue;
    // Components have no vertex records. Where they exist, depth is set before the recursion
    // because the next level adds 1 to it.
    if (g->vertices != nullptr) {
      g->vertices[t].depth = g->vertices[start].depth + 1;
      g->vertices[t].parent = start;
    }
    if (d_first_search(ops, g, t, marks, visit) == -1) return -1;
  }
  return 0;
}

int32_t b_first_search(graph_ops*, graph* g, int32_t start, int32_t* marks, graph_visit visit) {
  if (bad(g, start)) return -1;
  marks[start] = 1;
  if (visit_vertex(g, start, visit) == -1) return -1;
  std::vector<int32_t> queue{start};
  for (size_t at = 0; at < queue.size(); ++at) {
    const int32_t u = queue[at];
    for (list_node* n = g->lists[u]; n != nullptr; n = n->next) {
      const int32_t t = static_cast<graph_edge*>(n->datum)->target;
      if (t < 0 || t >= g->count || marks[t]) continue;
      // Marking when queued, not when taken out, keeps a vertex with several neighbours in the
      // queue from entering twice. With edges 0-1, 0-2 and 1-3 added in that order, the visits run
      // 0, 1, 2, 3, where the depth-first search gives 0, 1, 3, 2.
      marks[t] = 1;
      if (g->vertices != nullptr) {
        g->vertices[t].depth = g->vertices[u].depth + 1;
        g->vertices[t].parent = u;
      }
      if (visit_vertex(g, t, visit) == -1) return -1;
      queue.push_back(t);
    }
  }
  return 0;
}

int32_t traverse_graph(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t mode, graph_visit visit) {
  if (g == nullptr || g->count == 0) return 0;
  auto* marks = static_cast<int32_t*>(gphmem(gcb, g->pool, static_cast<int32_t>(sizeof(int32_t)) * g->count));
  // This needs the vertex records, so it takes a graph from init_graph and not a component.
  g->vertices[0].depth = 0;
  g->vertices[0].parent = kNoParent;
  int32_t r = 0;
  // One set of marks serves all the searches, so each restart begins at a vertex no earlier search
  // reached. A mode other than 0 or 1 visits nothing and returns 0.
  for (int32_t v = 0; v < g->count && r == 0; ++v) {
    if (marks[v]) continue;
    if (mode == 0) r = d_first_search(ops, g, v, marks, visit);
    else if (mode == 1) r = b_first_search(ops, g, v, marks, visit);
  }
  give_back(g->pool, marks, static_cast<int32_t>(sizeof(int32_t)) * g->count);
  return r;
}

list_node* edge_iterator(graph_ops* ops, graph* g, int32_t u, list_node* after) {
  if (bad(g, u)) return nullptr;
  return ops->lists->list_iterator(g->lists[u], after);
}

// Only the array of list heads is given back; the lists belong to the graph. The component record
// goes last because its pool and count are needed for the other two.
void release_component(SQLGCB*, list_node* node) {
  auto* c = static_cast<graph*>(node->datum);
  if (c == nullptr) return;
  give_back(c->pool, c->map, static_cast<int32_t>(sizeof(int32_t)) * c->count);
  give_back(c->pool, c->lists, static_cast<int32_t>(sizeof(list_node*)) * c->count);
  give_back(c->pool, c, static_cast<int32_t>(sizeof(graph)));
}

// The components lie in the graph's pool, so this must run before destroy_graph.
int32_t free_connecteds(SQLGCB* gcb, graph_ops* ops, list_node** components) {
  ops->lists->destroy_list(gcb, components, &release_component);
  return 0;
}

int32_t find_connecteds(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t* count, list_node** components) {
  list_node* list = nullptr;
  ops->lists->init_list(&list);
  const int32_t n = g->count;
  const int32_t words = static_cast<int32_t>(sizeof(int32_t)) * (n > 0 ? n : 1);
  auto* marks = static_cast<int32_t*>(gphmem(gcb, g->pool, words));
  auto* number = static_cast<int32_t*>(gphmem(gcb, g->pool, words));
  for (int32_t i = 0; i < n; ++i) number[i] = -1;
  int32_t made = 0;
  for (int32_t v = 0; v < n; ++v) {
    if (marks[v]) continue;
    d_first_search(ops, g, v, marks, nullptr);
    ++made;
    int32_t k = 0;
    // Vertices below `v` were numbered by earlier rounds, so the scan can start at `v`. Those
    // marked but still at -1 are exactly what this search reached.
    for (int32_t w = v; w < n; ++w)
      if (marks[w] && number[w] < 0) number[w] = made, ++k;
    auto* c = static_cast<graph*>(gphmem(gcb, g->pool, static_cast<int32_t>(sizeof(graph))));
    c->kind = g->kind;
    c->count = k;
    c->gcb = gcb;
    c->pool = g->pool;
    c->map = static_cast<int32_t*>(gphmem(gcb, g->pool, static_cast<int32_t>(sizeof(int32_t)) * k));
    c->lists = static_cast<list_node**>(gphmem(gcb, g->pool, static_cast<int32_t>(sizeof(list_node*)) * k));
    // The ascending scan makes the map ascending. With undirected edges 0-3 and 1-4 among five
    // vertices, the maps are {0, 3}, {1, 4} and {2}.
    for (int32_t w = 0, at = 0; w < n; ++w) {
      if (number[w] != made) continue;
      c->map[at] = w;
      c->lists[at] = g->lists[w];
      ++at;
    }
    // The component's edges name its own vertex numbers.
    for (int32_t i = 0; i < k; ++i) {
      for (list_node* e = c->lists[i]; e != nullptr; e = e->next) {
        auto* edge = static_cast<graph_edge*>(e->datum);
        for (int32_t j = 0; j < k; ++j)
          if (c->map[j] == edge->target) {
            // In the component with map {0, 3}, the edge to 3 now says 1. The change is made in
            // the shared record, after this component's search has finished with it.
            edge->target = j;
            break;
          }
      }
    }
    ops->lists->insert_back(gcb, &list, c);
  }
  give_back(g->pool, marks, words);
  give_back(g->pool, number, words);
  *count = made;
  *components = list;
  return 0;
}

// Undirected edges are counted from both ends, so three of them give six records and a result of
// 3.
int32_t graph_size(graph_ops* ops, graph* g, int32_t* vertices, int32_t* edges) {
  int32_t e = 0;
  for (int32_t v = 0; v < g->count; ++v) e += ops->lists->length(g->lists[v]);
  *vertices = g->count;
  *edges = g->kind == 1 ? e / 2 : e;
  return 0;
}

// Incoming edges are not indexed, so this walks all the lists, while out_degree only takes the
// length of one.
int32_t in_degree(graph_ops*, graph* g, int32_t v, int32_t* out) {
  if (bad(g, v)) return -1;
  int32_t n = 0;
  for (int32_t u = 0; u < g->count; ++u)
    for (list_node* e = g->lists[u]; e != nullptr; e = e->next)
      if (static_cast<graph_edge*>(e->datum)->target == v) ++n;
  *out = n;
  return 0;
}

int32_t out_degree(graph_ops* ops, graph* g, int32_t v, int32_t* out) {
  if (bad(g, v)) return -1;
  *out = ops->lists->length(g->lists[v]);
  return 0;
}

}  // namespace

// The table keeps the pointer to `lists`, so that must live as long as the table is used.
void sqlgphi(graph_ops* t, list_ops* lists) {
  sqllsti(lists);
  t->init_graph = &init_graph;
  t->destroy_graph = &destroy_graph;
  t->gphmem = &gphmem;
  t->isadjacent = &isadjacent;
  t->add_edge = &add_edge;
  t->delete_edge = &delete_edge;
  t->get_p_edgedata = &get_p_edgedata;
  t->traverse_graph = &traverse_graph;
  t->edge_iterator = &edge_iterator;
  t->find_connecteds = &find_connecteds;
  t->free_connecteds = &free_connecteds;
  t->graph_size = &graph_size;
  // A component has the same count, kind and lists fields, so one routine measures both.
  t->subgraph_size = &graph_size;
  t->lists = lists;
  t->in_degree = &in_degree;
  t->out_degree = &out_degree;
  t->b_first_search = &b_first_search;
  t->d_first_search = &d_first_search;
}
