#pragma once
// The demonstration's hosted control: a small panel that shows the last
// count the instrument reported. It is created by class id, as any control a
// dialog hosts, and takes its value through automation (dispatch id 1).

// {5E2B6C90-0D5B-4F0A-B7C4-2A9E81D3F6A1}
#define DEMO_CONTROL_CLSID "{5E2B6C90-0D5B-4F0A-B7C4-2A9E81D3F6A1}"

constexpr long DISPID_DEMO_SETVALUE = 1;

void RegisterDemoControl();
