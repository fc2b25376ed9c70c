// What a student finds and hands in: the quantities of both experiments in the units the students work in,
// which of them a kit's level asks for, each one's true value from an apparatus (the answer key's SI values),
// and answers.csv, the answers as a zip of "Download all" carries them. No DOM: the page, the class-check
// command and the tests use it alike.

// The levels of a kit. 1: the charge's x and y and the total mass; 2: adds the box's and each hanging mass;
// 3: adds the charge's distance and size and both springs. A kit made before kits had levels is level 3.
export const LEVELS = [1, 2, 3];
export const DEFAULT_LEVEL = 3;

// Each quantity: id (answers.csv's and the gradebook's name), the experiment whose brief asks for it, the
// lowest level that asks for it, its label and unit as the answer field shows them, and its true value in that
// unit from an apparatus (variant.js's apparatusOf).
/**
 * @typedef {object} Quantity
 * @property {string} id
 * @property {'beamshot' | 'springbox'} experiment
 * @property {number} level
 * @property {string} label
 * @property {string} unit
 * @property {(apparatus: import('./kit/variant.js').Apparatus) => number} truth
 */
/** @type {Quantity[]} */
export const QUANTITIES = [
  { id: 'charge_x_cm', experiment: 'beamshot', level: 1, label: 'x of the charge', unit: 'cm', truth: (a) => a.charge_x_m * 100 },
  { id: 'charge_y_cm', experiment: 'beamshot', level: 1, label: 'y of the charge', unit: 'cm', truth: (a) => a.charge_y_m * 100 },
  { id: 'charge_distance_cm', experiment: 'beamshot', level: 3, label: 'Distance of the charge in front of the screen', unit: 'cm', truth: (a) => -a.charge_z_m * 100 },
  { id: 'charge_C', experiment: 'beamshot', level: 3, label: 'Charge', unit: 'C', truth: (a) => a.charge_C },
  { id: 'total_mass_kg', experiment: 'springbox', level: 1, label: 'Total mass (box and both masses)', unit: 'kg', truth: (a) => a.box_kg + a.upper_mass_kg + a.lower_mass_kg },
  { id: 'box_kg', experiment: 'springbox', level: 2, label: 'Mass of the box', unit: 'kg', truth: (a) => a.box_kg },
  { id: 'upper_mass_kg', experiment: 'springbox', level: 2, label: 'Upper mass', unit: 'kg', truth: (a) => a.upper_mass_kg },
  { id: 'lower_mass_kg', experiment: 'springbox', level: 2, label: 'Lower mass', unit: 'kg', truth: (a) => a.lower_mass_kg },
  { id: 'upper_k0_N_per_m', experiment: 'springbox', level: 3, label: 'Upper spring k₀', unit: 'N/m', truth: (a) => a.upper_spring_k_constant_N_per_m },
  { id: 'upper_k1_N_per_m2', experiment: 'springbox', level: 3, label: 'Upper spring k₁', unit: 'N/m²', truth: (a) => a.upper_spring_k_linear_N_per_m2 },
  { id: 'lower_k0_N_per_m', experiment: 'springbox', level: 3, label: 'Lower spring k₀', unit: 'N/m', truth: (a) => a.lower_spring_k_constant_N_per_m },
  { id: 'lower_k1_N_per_m2', experiment: 'springbox', level: 3, label: 'Lower spring k₁', unit: 'N/m²', truth: (a) => a.lower_spring_k_linear_N_per_m2 },
];

// The quantities a kit of this level asks for, in the order above.
/** @type {(level: number) => Quantity[]} */
export const quantitiesOf = (level) => QUANTITIES.filter((q) => q.level <= level);
