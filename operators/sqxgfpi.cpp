// The table of operator installers that procedure initialisation puts in the control
// block and planning draws from. An operator is picked up here as soon as its installer
// is linked into the module; until then its entry is a stand-in of its own (planning
// compares entries, so each needs a distinct address) that makes every method fail
// with an internal-inconsistency message naming the operator.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxop.h"

// Installers of the operators, each defined by its own operator when it is built.
__attribute__((weak)) void sqxcrta(sql_node*);
__attribute__((weak)) void sqxdlt(sql_node*);
__attribute__((weak)) void sqxfil(sql_node*);
__attribute__((weak)) void sqxins(sql_node*);
__attribute__((weak)) void sqxjhsh(sql_node*);
__attribute__((weak)) void sqxjm(sql_node*);
__attribute__((weak)) void sqxjndx(sql_node*);
__attribute__((weak)) void sqxjsl(sql_node*);
__attribute__((weak)) void sqxnall(sql_node*);
__attribute__((weak)) void sqxotru(sql_node*);
__attribute__((weak)) void sqxreps(sql_node*);
__attribute__((weak)) void sqxslct(sql_node*);
__attribute__((weak)) void sqxsort(sql_node*);
__attribute__((weak)) void sqxstj(sql_node*);
__attribute__((weak)) void sqxsrc(sql_node*);
__attribute__((weak)) void sqxsubq(sql_node*);
__attribute__((weak)) void sqxsuba(sql_node*);
__attribute__((weak)) void sqxsumg(sql_node*);
__attribute__((weak)) void sqxsumn(sql_node*);
__attribute__((weak)) void sqxuall(sql_node*);
__attribute__((weak)) void sqxuniq(sql_node*);
__attribute__((weak)) void sqxupd(sql_node*);
__attribute__((weak)) void sqxxall(sql_node*);
__attribute__((weak)) void sqxextr(sql_node*);

namespace {

// The host's dictionary-table operator lives in module 272, slot 2: the table holds
// this stub, which reaches it through the vector.
void dictionary_installer(sql_node* node) {
  using fn = void (*)(sql_node*);
  qen::abi::target<fn>(272, 2)(node);
}

constexpr const char* kNames[QXI_COUNT] = {
    "sqxsob", "sqxcrta", "sqxdlt", "sqxfil", "sqxins", "sqxjhsh", "sqxjm", "sqxjndx", "sqxjsl", "sqxnall",
    "",       "sqxotru", "sqxreps", "sqxslct", "sqxsort", "sqxstj", "sqxsrc", "sqxsubq", "sqxsuba", "sqxsumg",
    "sqxsumn", "sqxuall", "sqxuniq", "sqxupd", "sqxxall", "sqxextr", "sqxjtre", "sqxemty",
};

int32_t not_built_method(sql_node* node, int32_t) {
  char text[9] = "";
  QxSt* step = qx_step(node);
  // The statement fails as an ordinary error; the stop result makes every operator above
  // unwind without further messages.
  // Said once: the term calls of execution's finish come after the stop.
  if (step->gcb->run_state != RUN_STOPPED)
    xebug("The operator %s is not built yet; the statement cannot run.", qx_name_text(step->name, text));
  step->gcb->status_flags |= SQ_ERROR;
  step->gcb->run_state = RUN_STOPPED;
  return QX_STOP;
}

template <int Index>
void not_built(sql_node* node) {
  QxSt* step = qx_step(node);
  if (step->name[0] == '\0') std::strncpy(step->name, kNames[Index], sizeof step->name);
  for (qx_slot slot : kQxSlots)
    if (slot != &qx_methods::unused17) step->m.*slot = &not_built_method;
}

qx_installer pick(void (*built)(sql_node*), qx_installer stand_in) { return built != nullptr ? built : stand_in; }

}  // namespace

void sqxgfpi(SQLGCB* gcb) {
  const qx_installer table[QXI_COUNT] = {
      &dictionary_installer,
      pick(sqxcrta, &not_built<QXI_CRTA>),
      pick(sqxdlt, &not_built<QXI_DLT>),
      pick(sqxfil, &not_built<QXI_FIL>),
      pick(sqxins, &not_built<QXI_INS>),
      pick(sqxjhsh, &not_built<QXI_JHSH>),
      pick(sqxjm, &not_built<QXI_JM>),
      pick(sqxjndx, &not_built<QXI_JNDX>),
      pick(sqxjsl, &not_built<QXI_JSL>),
      pick(sqxnall, &not_built<QXI_NALL>),
      nullptr,
      pick(sqxotru, &not_built<QXI_OTRU>),
      pick(sqxreps, &not_built<QXI_REPS>),
      pick(sqxslct, &not_built<QXI_SLCT>),
      pick(sqxsort, &not_built<QXI_SORT>),
      pick(sqxstj, &not_built<QXI_STJ>),
      pick(sqxsrc, &not_built<QXI_SRC>),
      pick(sqxsubq, &not_built<QXI_SUBQ>),
      pick(sqxsuba, &not_built<QXI_SUBA>),
      pick(sqxsumg, &not_built<QXI_SUMG>),
      pick(sqxsumn, &not_built<QXI_SUMN>),
      pick(sqxuall, &not_built<QXI_UALL>),
      pick(sqxuniq, &not_built<QXI_UNIQ>),
      pick(sqxupd, &not_built<QXI_UPD>),
      pick(sqxxall, &not_built<QXI_XALL>),
      pick(sqxextr, &not_built<QXI_EXTR>),
      &sqxjtre,
      &sqxemty,
  };
  for (int i = 0; i < QXI_COUNT; ++i) gcb->op_installers[i] = table[i];
}

void sqx_fill_installers(SQLGCB* gcb) { sqxgfpi(gcb); }

qx_installer sqx_installer(const SQLGCB* gcb, int index) {
  return gcb->op_installers[index];
}
