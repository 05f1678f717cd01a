import { Cloud, CloudFog, CloudLightning, CloudRain, CloudSnow, CloudSun, type LucideIcon, Sun } from "lucide-react";

import { mergeClasses } from "../../../ui";
import { type ConditionIconKind, conditionIconKind } from "./weatherFormat";

const ICONS: Record<ConditionIconKind, LucideIcon> = {
  lightning: CloudLightning,
  snow: CloudSnow,
  rain: CloudRain,
  fog: CloudFog,
  sun: Sun,
  "sun-cloud": CloudSun,
  cloud: Cloud,
};

/** The icon of a weather condition key (a cloud when the key is missing or unknown). */
export function WeatherConditionIcon({
  conditionKey,
  className,
}: {
  conditionKey?: string | null;
  className?: string;
}) {
  const kind = conditionIconKind(conditionKey);
  const Icon = ICONS[kind];
  return <Icon aria-hidden="true" className={mergeClasses("shrink-0", className)} data-icon={kind} />;
}
