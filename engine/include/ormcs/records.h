/// @file records.h
/// @brief Every fixed-layout record shared between the engine library, the control program and
/// the addons.
#pragma once

#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"
#include "ormcs/effect_record.h"
#include "ormcs/internal_out_record.h"
#include "ormcs/physics_data.h"
#include "ormcs/setting_data.h"
#include "ormcs/vehicle_info.h"
