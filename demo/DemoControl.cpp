/*
 * A hosted control that shows one number. DemoControl builds a ValuePanel as its window, and
 * Invoke passes a value to the panel only for DISPID_DEMO_SETVALUE with exactly one VT_I4
 * argument. The panel stores the value and repaints. RegisterDemoControl registers a factory for
 * the control under the CLSID parsed from DEMO_CONTROL_CLSID.
 */
#include "demo/DemoControl.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/ole/ClassRegistry.h"
#include "platform/ole/Dispatch.h"
#include "platform/ole/Guid.h"
#include "platform/ui/HostedControlObject.h"

namespace {

class ValuePanel final : public QWidget {
 public:
  explicit ValuePanel(QWidget* parent) : QWidget(parent) {}
  void SetValue(long value) {
    m_value = value;
    m_known = true;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor("#1f4e79"));
    background.setColorAt(1, QColor("#0b2540"));
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    // The rectangle is inset by one pixel so the antialiased rounded edge stays inside the widget.
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 8, 8);
    p.setPen(QColor("#9fb8cf"));
    p.drawText(rect().adjusted(10, 8, -10, -8), Qt::AlignTop | Qt::AlignLeft, "Counts so far");
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 2.4);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    // A dash is shown until SetValue has been called once.
    p.drawText(rect(), Qt::AlignCenter, m_known ? QString::number(m_value) : QStringLiteral("—"));
  }

 private:
  long m_value = 0;
  bool m_known = false;
};

class DemoControl final : public CHostedControlObject {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != DISPID_DEMO_SETVALUE) return DISP_E_MEMBERNOTFOUND;
    // Only VT_I4 is accepted. Other integer variants, such as VT_I2, are rejected rather than
    // converted.
    if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
    // If no panel exists yet, the call still returns S_OK and shows nothing.
    if (m_panel) m_panel->SetValue(params->rgvarg[0].lVal);
    return S_OK;
  }
  QWidget* CreateControlWindow(QWidget* parent, const char*) override {
    m_panel = new ValuePanel(parent);
    return m_panel;
  }

 private:
  // QPointer turns null when Qt deletes the panel along with its parent, so Invoke never reaches a
  // deleted widget.
  QPointer<ValuePanel> m_panel;
};

}  // namespace

void RegisterDemoControl() {
  CLSID clsid;
  GuidFromString(DEMO_CONTROL_CLSID, &clsid);
  RegisterClassFactory(clsid, &CHostedControlObject::Create<DemoControl>);
}
