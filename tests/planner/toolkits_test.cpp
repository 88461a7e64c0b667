// The list and graph toolkits: list order and lookup from a node on, edges kept in both
// lists of an undirected graph, refused weights and vertices, degrees, searches and
// the split into connected components with renumbered edges.
#include <vector>

#include <gtest/gtest.h>

#include "records/sqlgcb.h"
#include "planner/sqlgph.h"
#include "planner/sqllst.h"
#include "tests/semantic/tree_support.h"

namespace {

// Exercises the list and graph routines through two tables of function pointers that sqlgphi fills
// before each test. Graph calls take their own table as an argument, and vertices are numbered
// from 0. Lists hold pointers to the caller's data, so the tests compare addresses as well as
// values. Graphs and component lists are given back through the address of the caller's pointer,
// which ends up null.
class Toolkits : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    sqlgphi(&g, &l);
  }
  graph_ops g{};
  list_ops l{};
};

// Zero means equal, which is all the lookups here rely on.
int32_t equal_int(const void* key, const void* datum) { return *static_cast<const int*>(key) - *static_cast<const int*>(datum); }

// Global because the release callback receives only the control block and the node.
std::vector<int> released;
void note_release(SQLGCB*, list_node* n) { released.push_back(*static_cast<int*>(n->datum)); }

// The three inserts give 1, 2, 3; the loose node put in front makes it 4, 1, 2, 3, and removing
// the back leaves 4, 1, 2 for the destroy.
TEST_F(Toolkits, ListsKeepOrderAndFindFromANode) {
  int v[4] = {1, 2, 3, 4};
  list_node* head = nullptr;
  l.init_list(&head);
  EXPECT_EQ(l.empty_list(head), 1);
  l.insert_back(gcb, &head, &v[1]);
  l.insert_front(gcb, &head, &v[0]);
  l.insert_back(gcb, &head, &v[2]);
  EXPECT_EQ(l.length(head), 3);
  list_node* found = nullptr;
  ASSERT_EQ(l.find_key(head, &v[0], &equal_int, &found), 0);
  EXPECT_EQ(found, head);
  // Searching from the second node does not see the first.
  EXPECT_EQ(l.find_key(head->next, &v[0], &equal_int, &found), -1);
  // A failed search leaves the output alone, so it still holds the earlier hit.
  EXPECT_EQ(found, head);
  list_node other{&v[3], nullptr};
  // A node that is not linked into the list is refused, and the length stays 3.
  EXPECT_EQ(l.delete_arb(gcb, &head, &other), -1);
  EXPECT_EQ(l.length(head), 3);
  list_node loose{&v[3], nullptr};
  // With no predecessor given, the node itself becomes the new head.
  EXPECT_EQ(l.insert_arb(gcb, &head, nullptr, &loose), 0);
  EXPECT_EQ(head, &loose);
  EXPECT_EQ(l.insert_arb(gcb, &head, nullptr, nullptr), -1);
  void* datum = nullptr;
  EXPECT_EQ(l.delete_back(gcb, &head, &datum), 0);
  EXPECT_EQ(datum, &v[2]);
  released.clear();
  EXPECT_EQ(l.destroy_list(gcb, &head, &note_release), 0);
  EXPECT_EQ(released, (std::vector<int>{4, 1, 2}));
  EXPECT_EQ(head, nullptr);
  // Destroying an empty list returns 1, unlike the 0 for one that had nodes, while deleting from
  // it returns -1.
  EXPECT_EQ(l.destroy_list(gcb, &head, &note_release), 1);
  EXPECT_EQ(l.delete_front(gcb, &head, &datum), -1);
}

TEST_F(Toolkits, UndirectedEdgesAndRefusals) {
  graph* gr = nullptr;
  ASSERT_EQ(g.init_graph(gcb, &g, &gr, 3, 1), 0);
  const struct {
    int32_t u, v, weight, result;
  } adds[] = {{0, 1, 0x7FFFFFFF, -1}, {0, 1, 0, -1}, {0, 3, 1, -1}, {-1, 1, 1, -1}, {0, 1, 0x7FFFFFFE, 0}};
  for (const auto& a : adds) EXPECT_EQ(g.add_edge(gcb, &g, gr, a.u, a.v, a.weight, nullptr), a.result) << a.weight;
  int32_t vertices = 0, edges = 0, degree = 0;
  g.graph_size(&g, gr, &vertices, &edges);
  EXPECT_EQ(vertices, 3);
  // The edge counts once although each of its two ends lists it.
  EXPECT_EQ(edges, 1);
  for (int32_t v : {0, 1}) {
    EXPECT_EQ(g.out_degree(&g, gr, v, &degree), 0);
    EXPECT_EQ(degree, 1);
  }
  EXPECT_EQ(g.isadjacent(&g, gr, 1, 0), 1);
  // An unknown vertex is merely not adjacent: the answer is 0, not the -1 that the degree call
  // gives.
  EXPECT_EQ(g.isadjacent(&g, gr, 0, 9), 0);
  // One delete must clear both ends, hence the two degree checks, and a second delete finds
  // nothing.
  EXPECT_EQ(g.delete_edge(gcb, &g, gr, 0, 1, nullptr), 0);
  EXPECT_EQ(g.out_degree(&g, gr, 0, &degree), 0);
  EXPECT_EQ(degree, 0);
  EXPECT_EQ(g.out_degree(&g, gr, 1, &degree), 0);
  EXPECT_EQ(degree, 0);
  EXPECT_EQ(g.delete_edge(gcb, &g, gr, 0, 1, nullptr), -1);
  EXPECT_EQ(g.traverse_graph(gcb, &g, gr, 2, nullptr), 0);
  g.destroy_graph(gcb, &g, &gr, nullptr);
  EXPECT_EQ(gr, nullptr);
}

TEST_F(Toolkits, DirectedDegrees) {
  graph* gr = nullptr;
  ASSERT_EQ(g.init_graph(gcb, &g, &gr, 3, 0), 0);
  g.add_edge(gcb, &g, gr, 0, 2, 1, nullptr);
  g.add_edge(gcb, &g, gr, 1, 2, 1, nullptr);
  int32_t degree = -1;
  EXPECT_EQ(g.in_degree(&g, gr, 2, &degree), 0);
  EXPECT_EQ(degree, 2);
  EXPECT_EQ(g.in_degree(&g, gr, 0, &degree), 0);
  // The variable still held 2, so the routine has to write the zero itself.
  EXPECT_EQ(degree, 0);
  EXPECT_EQ(g.in_degree(&g, gr, 3, &degree), -1);
  g.destroy_graph(gcb, &g, &gr, nullptr);
}

TEST_F(Toolkits, ComponentsRenumberTheirEdges) {
  graph* gr = nullptr;
  ASSERT_EQ(g.init_graph(gcb, &g, &gr, 4, 1), 0);
  graph_edge* first = nullptr;
  g.add_edge(gcb, &g, gr, 0, 2, 1, &first);
  g.add_edge(gcb, &g, gr, 1, 3, 1, nullptr);
  int32_t count = 0;
  list_node* parts = nullptr;
  ASSERT_EQ(g.find_connecteds(gcb, &g, gr, &count, &parts), 0);
  // Stops here on a wrong count, since the code below follows the second list node.
  ASSERT_EQ(count, 2);
  auto* a = static_cast<graph*>(parts->datum);
  auto* b = static_cast<graph*>(parts->next->datum);
  // The map goes from a component's own vertex number to the number in the original graph.
  EXPECT_EQ(std::vector<int32_t>(a->map, a->map + a->count), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(std::vector<int32_t>(b->map, b->map + b->count), (std::vector<int32_t>{1, 3}));
  // The edge went to vertex 2, which is at index 1 of the map {0, 2}, so its target becomes 1 in
  // the very record add_edge returned.
  EXPECT_EQ(first->target, 1);
  g.free_connecteds(gcb, &g, &parts);
  EXPECT_EQ(parts, nullptr);
  g.destroy_graph(gcb, &g, &gr, nullptr);
}

}  // namespace
