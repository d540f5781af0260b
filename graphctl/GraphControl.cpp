/*
 * A hosted control whose window is a SpectrumView and whose only dispatch member hands out the
 * graph's object model. CreateControlWindow parses the stored state, builds a GraphModel shared by
 * the view and the object model, and keeps the object. Until that has happened, Invoke answers
 * with an exception.
 */
#include "graphctl/GraphControl.h"

#include <memory>
#include <string>

#include <QPointer>

#include "graphctl/GraphConfig.h"
#include "graphctl/GraphInterfaces.h"
#include "graphctl/GraphModel.h"
#include "graphctl/GraphObject.h"
#include "graphctl/SpectrumView.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ui/HostedControlObject.h"

namespace {

class GraphControl final : public CHostedControlObject {
 public:
  ~GraphControl() override {
    if (m_object) m_object->Release();
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* failure,
                 UINT*) override {
    // Only the object-model member exists; it may be called as a method or read as a property, and
    // takes no arguments.
    if (id != DISPID_GRAPH_INTERNAL_OBJECT) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs != 0) return DISP_E_TYPEMISMATCH;
    if (!m_object) {
      // The object model comes with the configuration, which comes with the window.
      if (failure) {
        failure->scode = E_UNEXPECTED;
        failure->bstrDescription = BstrFromUtf8("The graph has no window yet.");
      }
      return DISP_E_EXCEPTION;
    }
    // The caller gets its own reference; a null result still succeeds and hands nothing out.
    if (result) {
      result->vt = VT_UNKNOWN;
      result->punkVal = m_object;
      m_object->AddRef();
    }
    return S_OK;
  }

  // A missing or empty state starts from the main dialog's configuration;
  // one that cannot be read gives no window.
  QWidget* CreateControlWindow(QWidget* parent, const char* state) override {
    // Once one window exists, every later call gives null. A parse failure leaves m_object null,
    // so another call can try again.
    if (m_object) return nullptr;  // one window per control
    GraphConfig config;
    const bool blank = !state || std::string(state).find_first_not_of(" \t\r\n") == std::string::npos;
    if (!ParseGraphConfig(blank ? kDefaultGraphState : state, &config, nullptr)) return nullptr;
    auto model = std::make_shared<GraphModel>(config);
    m_object = CreateGraphObject(model);
    return new SpectrumView(model, parent);
  }

 private:
  IUnknown* m_object = nullptr;
};

}  // namespace

void RegisterGraphControl() { RegisterClassFactory(CLSID_GraphControl, &CHostedControlObject::Create<GraphControl>); }
